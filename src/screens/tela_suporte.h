#pragma once
// The support screen ("Central de Suporte"): a ticket with up to three photos, the registration
// data that go with it, the history of tickets and the automatic sending queue. Every post runs
// on the support queue's worker; its outcome comes back to this thread by a queued call.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "base/arquivo_json.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;

namespace korva {

class BotaoArredondado;
class TopBar;
namespace suporte {
class ServicoSuporte;
class FilaSuporte;
}  // namespace suporte

struct GanchosSuporte {
  std::function<void()> abrir_inicio;
  std::function<void(QLabel*)> registrar_status;
  suporte::ServicoSuporte* servico = nullptr;
  suporte::FilaSuporte* fila = nullptr;
  QString versao_app;
  std::function<Json()> perfil_empresa;          // the company profile as its file holds it
  std::function<Json()> perfil_equipamento;      // the equipment profile as its file holds it
  std::function<bool()> equipamento_online;      // the press's connection state
  std::function<QString()> dispositivo;          // the communication device's name
  std::function<void()> verificar_atualizacoes;  // the updater's check, not silent
  // The photo dialog (title, filters) → the chosen files; empty: the system's file dialog.
  std::function<QStringList(QWidget* pai, const QString& titulo, const QString& filtros)>
      escolher_fotos;
};

class TelaSuporte : public QWidget {
  Q_OBJECT
 public:
  TelaSuporte(QWidget* parent, GanchosSuporte ganchos);

  // What showing the screen does besides the switch: the data card, the history, a silent pass,
  // back to the top.
  void ao_abrir();
  // One resend pass on the queue's worker (refused while one runs). `silencioso`: nothing is
  // shown but the history.
  void processar_fila_suporte_background(bool silencioso = true);
  void carregar_historico_suporte();
  void atualizar_resumo_suporte();

  void escolher_fotos();  // "ANEXAR FOTO"
  void limpar_fotos();    // "LIMPAR"
  void enviar_relato();   // "ENVIAR RELATO  →"
  void ver_detalhes();    // "VER DETALHES" or a double click

  TopBar* topbar() const { return topbar_; }
  QScrollArea* rolagem() const { return rolagem_; }
  QComboBox* categoria() const { return categoria_; }
  QComboBox* prioridade() const { return prioridade_; }
  QPlainTextEdit* descricao() const { return descricao_; }
  QLabel* label_fotos() const { return fotos_; }
  QLabel* label_status() const { return status_; }
  QLabel* label_fila() const { return fila_; }
  QLabel* label_resumo_historico() const { return resumo_historico_; }
  QLabel* label_suporte_atualizacao() const { return atualizacao_; }
  QLabel* bloco_empresa() const { return bloco_empresa_; }
  QLabel* bloco_equipamento() const { return bloco_equipamento_; }
  QLabel* bloco_software() const { return bloco_software_; }
  QTreeWidget* tabela() const { return tabela_; }
  BotaoArredondado* botao_enviar() const { return enviar_; }
  BotaoArredondado* botao_anexar() const { return anexar_; }
  BotaoArredondado* botao_reenviar() const { return reenviar_; }
  QWidget* card_chamado() const { return card_chamado_; }
  QWidget* card_dados() const { return card_dados_; }
  QWidget* card_historico() const { return card_historico_; }
  QDialog* dialogo_detalhes() const { return detalhes_; }
  const QStringList& anexos_suporte_selecionados() const { return anexos_; }
  bool fila_suporte_em_processamento() const { return em_processamento_; }
  bool lado_a_lado() const { return lado_a_lado_ == 1; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;

 private:
  void arranjar(int largura);
  void atualizar_linha_fotos();
  void status(const QString& texto, const char* cor);
  // With the pending count when the caller has just listed the tickets.
  void atualizar_resumo_suporte(std::optional<int> pendentes_contados);
  void ao_enviar(const Json& resultado, const QString& erro, const QString& id);
  // What the queue learnt about the token (it could not be protected or read), once.
  void avisar_token();

  GanchosSuporte g_;
  TopBar* topbar_ = nullptr;
  QScrollArea* rolagem_ = nullptr;
  QGridLayout* grade_ = nullptr;
  QWidget* card_chamado_ = nullptr;
  QWidget* card_dados_ = nullptr;
  QWidget* card_historico_ = nullptr;
  QComboBox* categoria_ = nullptr;
  QComboBox* prioridade_ = nullptr;
  QPlainTextEdit* descricao_ = nullptr;
  QLabel* fotos_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* bloco_empresa_ = nullptr;
  QLabel* bloco_equipamento_ = nullptr;
  QLabel* bloco_software_ = nullptr;
  QLabel* fila_ = nullptr;
  QLabel* atualizacao_ = nullptr;
  QLabel* resumo_historico_ = nullptr;
  QTreeWidget* tabela_ = nullptr;
  BotaoArredondado* anexar_ = nullptr;
  BotaoArredondado* enviar_ = nullptr;
  BotaoArredondado* reenviar_ = nullptr;
  QPointer<QDialog> detalhes_;
  QStringList anexos_;             // anexos_suporte_selecionados
  bool em_processamento_ = false;  // fila_suporte_em_processamento
  int lado_a_lado_ = -1;           // the arrangement in place (-1: none yet)
};

}  // namespace korva
