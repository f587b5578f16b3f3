#pragma once
// The dialog that follows a saved result: the summary, the documents of the saved test and the
// choice of the next test (a similar one, a blank form or a scheduled sample). It shows the
// schedule's samples of today and overdue ones and keeps that list fresh while it is open.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "storage/agenda_amostras.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QTimer;
class QWidget;
class QGridLayout;

namespace korva {

class BotaoArredondado;

// One scheduled sample as the list needs it.
struct AmostraAgendaResumo {
  long long id = 0;
  QString status_exibicao, numero_amostra, cliente, obra;
};

struct ConfigDialogoResultado {
  QString resumo;
  bool permitir_grupo = false;
  QString titulo_individual = QStringLiteral("GERAR RELATÓRIO INDIVIDUAL");
  QString titulo_grupo = QStringLiteral("GERAR RELATÓRIO DO GRUPO");
  // Scheduled samples (filter "Todos"); nullopt = the schedule could not be read (empty list).
  std::function<std::optional<std::vector<AmostraAgendaResumo>>()> listar_amostras;
  // A cheap mark of the schedule: the periodic refresh reads the list only when it moved since
  // the last read. Empty: every refresh reads.
  std::function<agenda_amostras::MarcaAgenda()> marca_agenda;
  // "ATUALIZAR AGENDA": starts a silent sync and returns at once; the list is read again 250 ms
  // later.
  std::function<void()> sincronizar_agenda;
  // The document buttons run these and leave the dialog open.
  std::function<void()> gerar_individual;
  std::function<void()> gerar_grupo;
};

// `tipo`: "fechar", "semelhante", "branco" or "agenda" (then `amostra_id` holds the sample).
struct EscolhaResultado {
  QString tipo = QStringLiteral("fechar");
  std::optional<long long> amostra_id;
};

// The schedule store's samples as the list needs them (nullopt, with a console line, when the
// schedule cannot be read).
std::optional<std::vector<AmostraAgendaResumo>> ler_amostras_agenda();

// The row text of a scheduled sample: "{status}  ·  {número}  ·  {cliente}  ·  {obra}" with the
// placeholders of empty values.
QString texto_linha_amostra(const AmostraAgendaResumo& a);
// The samples the list offers: status (upper-cased; empty counts as "HOJE") "HOJE" or
// "ATRASADO", in the given order.
std::vector<AmostraAgendaResumo> filtrar_amostras_executaveis(
    const std::vector<AmostraAgendaResumo>& amostras);

class DialogoResultadoSalvo : public QDialog {
  Q_OBJECT
 public:
  static constexpr int LARGURA_IDEAL = 820;
  static constexpr int ALTURA_IDEAL = 760;
  static constexpr int LARGURA_MINIMA = 560;
  static constexpr int ALTURA_MINIMA = 520;
  static constexpr int LARGURA_COMPACTA = 640;  // below it each pair of buttons is stacked
  static constexpr int INTERVALO_ATUALIZACAO_MS = 1200;
  static constexpr int ATRASO_APOS_SINCRONIZAR_MS = 250;
  static constexpr int LINHAS_LISTA = 5;

  // Builds the dialog and fills the list once; `pai` is the window it is modal over. It does
  // not place itself: dialogo_novo_ensaio_semelhante applies the safe geometry.
  DialogoResultadoSalvo(QWidget* pai, ConfigDialogoResultado config);

  const EscolhaResultado& escolha() const { return escolha_; }

  // Reads the schedule again, keeping the selected sample selected.
  void atualizar_lista();
  // The periodic refresh: the same, only when the schedule's mark moved since the last read.
  // True when it read.
  bool atualizar_se_mudou();
  bool compacto() const { return compacto_; }

  BotaoArredondado* botao_fechar() const { return fechar_; }
  BotaoArredondado* botao_preparar() const { return preparar_; }
  BotaoArredondado* botao_atualizar() const { return atualizar_; }
  BotaoArredondado* botao_individual() const { return individual_; }
  BotaoArredondado* botao_grupo() const { return grupo_; }  // null when not allowed
  BotaoArredondado* botao_semelhante() const { return semelhante_; }
  BotaoArredondado* botao_branco() const { return branco_; }
  QListWidget* lista() const { return lista_; }
  QScrollArea* area_rolagem() const { return area_; }
  QLabel* rotulo_resumo() const { return resumo_; }
  QLabel* rotulo_explicacao() const { return explicacao_; }
  QLabel* rotulo_dica_agenda() const { return dica_agenda_; }
  QLabel* rotulo_titulo() const { return titulo_faixa_; }
  QTimer* temporizador_atualizacao() const { return timer_; }
  // The sample of the selected row, if the row holds one.
  std::optional<long long> amostra_selecionada() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* e) override;
  void reject() override;  // Escape and the window's close box

 private:
  void atualizar_lista(std::optional<agenda_amostras::MarcaAgenda> marca);
  void responder(const QString& tipo, std::optional<long long> amostra = std::nullopt);
  void preparar_selecionado();
  void sincronizar();
  void ajustar_largura();
  void rolar(int delta);
  void arranjar(bool compacto);
  static void arranjar_par(QGridLayout* grade, QWidget* a, QWidget* b, bool compacto);

  ConfigDialogoResultado config_;
  // The schedule's mark at the last good read (none: not read, or the read failed).
  std::optional<agenda_amostras::MarcaAgenda> marca_lida_;
  EscolhaResultado escolha_;
  bool respondido_ = false;
  bool compacto_ = false;
  bool arranjo_feito_ = false;
  bool foco_inicial_ = false;  // the primary button got the focus on the first activation
  QScrollArea* area_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QLabel* resumo_ = nullptr;
  QLabel* explicacao_ = nullptr;
  QLabel* dica_agenda_ = nullptr;
  QLabel* titulo_faixa_ = nullptr;
  QListWidget* lista_ = nullptr;
  QTimer* timer_ = nullptr;
  BotaoArredondado* fechar_ = nullptr;
  BotaoArredondado* preparar_ = nullptr;
  BotaoArredondado* atualizar_ = nullptr;
  BotaoArredondado* individual_ = nullptr;
  BotaoArredondado* grupo_ = nullptr;
  BotaoArredondado* semelhante_ = nullptr;
  BotaoArredondado* branco_ = nullptr;
  QGridLayout* grade_documentos_ = nullptr;
  QGridLayout* grade_agenda_ = nullptr;
  QGridLayout* grade_rodape_ = nullptr;
};

// Shows the dialog modal over `pai` and returns when it closes. Goes through the presenter when
// one is set, so tests (and unattended runs) never block.
using ApresentadorResultado =
    std::function<EscolhaResultado(QWidget* pai, const ConfigDialogoResultado&)>;
// Empty: the real modal dialog again.
void definir_apresentador_resultado(ApresentadorResultado a);
EscolhaResultado dialogo_novo_ensaio_semelhante(QWidget* pai, const ConfigDialogoResultado& config);

}  // namespace korva
