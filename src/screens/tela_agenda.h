#pragma once
// The schedule screen ("Amostras programadas"): the scheduled samples in a table coloured by
// their state, searched and filtered; new samples, edits, cancel / reactivate, the QR label,
// the cloud synchronisation, and the preparation of the test when the day comes.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "screens/dialogo_amostra.h"
#include "storage/agenda_amostras.h"
#include "widgets/blocos.h"

class QGridLayout;
class QVBoxLayout;

namespace korva {

class BotaoArredondado;

// What the screen asks of the rest of the program. An empty label or sync hook says the feature
// is not available in this version; the others do nothing when empty.
struct GanchosAgenda {
  std::function<void()> abrir_inicio;
  std::function<void(QLabel*)> registrar_status;
  // Prepares the new-test form from the sample; true when it was prepared.
  std::function<bool(long long id)> preparar_ensaio;
  // The home screen's schedule summary.
  std::function<void()> atualizar_resumo_home;
  GeradorEtiqueta gerar_etiqueta;
  // The schedule's synchronisation with the cloud (not silent, ignoring its interval).
  std::function<void()> sincronizar_cloud;
};

// The table's rows: the listing as it came from the store, one row per sample.
class ModeloAgenda : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int COLUNAS = 12;
  using QAbstractTableModel::QAbstractTableModel;

  // `agora` judges which samples are on the last day of their age tolerance (none when invalid).
  void definir_itens(std::vector<agenda_amostras::ItemAgenda> itens, const QDateTime& agora = {});
  void limpar() { definir_itens({}); }
  const std::vector<agenda_amostras::ItemAgenda>& itens() const { return itens_; }
  // The row of a sample, or -1.
  int linha_de(long long id) const;

  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao,
                      int papel = Qt::DisplayRole) const override;

  // A cell's text, and the colour of a row's text by its display status.
  static QString texto_celula(const agenda_amostras::ItemAgenda& item, int coluna);
  static const char* cor_status(const QString& status_exibicao);
  // A late sample on the last day of its age tolerance reads "ÚLTIMO DIA" in its status, in
  // orange (test it today), with the window's end in the tooltip.
  inline static const QString TEXTO_ULTIMO_DIA = QStringLiteral("ÚLTIMO DIA");
  bool ultimo_dia(int linha) const;

 private:
  std::vector<agenda_amostras::ItemAgenda> itens_;
  // Per row: the end of the age tolerance that closes today, else invalid.
  std::vector<QDateTime> fim_tolerancia_hoje_;
};

// The sample to prepare a test from, read again from the store; refused (with the reason shown
// over `pai`) when it is gone, done or cancelled.
std::optional<agenda_amostras::ItemAgenda> amostra_para_preparar(QWidget* pai, long long id);

class TelaAgenda : public QWidget {
  Q_OBJECT
 public:
  static constexpr int LARGURA_ESTREITO = 700;
  static constexpr int LARGURA_MEDIO = 980;
  inline static const QStringList FILTROS = {"Todos",     "Pendentes",  "Hoje",
                                             "Atrasados", "Realizados", "Cancelados"};

  TelaAgenda(QWidget* parent, GanchosAgenda ganchos);

  TopBar* topbar() const { return topbar_; }

  // Reloads the table and the count line from the store, then the home summary.
  void carregar_agenda_amostras();

  // The actions of the buttons, on the selected sample.
  void abrir_dialogo_nova();
  void editar_selecionada();
  void detalhes_selecionada();
  void cancelar_reativar_selecionada();
  void etiqueta_selecionada();
  void sincronizar();
  bool preparar_selecionada();

  // The selected sample's identifier; selects one (false when it is not listed).
  std::optional<long long> selecionada() const;
  bool selecionar(long long id);

  // "estreito", "medio" or "largo", and the arrangement for a width (done on every resize).
  const QString& modo_layout() const { return modo_; }
  void aplicar_layout(int largura);

  // The sample dialog while it is open.
  DialogoAmostra* dialogo() const { return dialogo_; }

  QLineEdit* campo_busca() const { return busca_; }
  QComboBox* combo_filtro() const { return filtro_; }
  QLabel* label_contagem() const { return contagem_; }
  QLabel* label_agenda_cloud() const { return cloud_; }
  QTableView* tabela() const { return tabela_; }
  ModeloAgenda* modelo() const { return modelo_; }
  BotaoArredondado* botao_inicio() const { return inicio_; }
  BotaoArredondado* botao_nova() const { return nova_; }
  BotaoArredondado* botao_detalhes() const { return detalhes_; }
  BotaoArredondado* botao_etiqueta() const { return etiqueta_; }
  BotaoArredondado* botao_editar() const { return editar_; }
  BotaoArredondado* botao_cancelar_reativar() const { return cancelar_; }
  BotaoArredondado* botao_sincronizar() const { return sincronizar_; }
  BotaoArredondado* botao_preparar() const { return preparar_; }
  QGridLayout* grade_ferramentas() const { return grade_ferramentas_; }
  QGridLayout* grade_acoes() const { return grade_acoes_; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;

 private:
  std::optional<long long> exigir_selecao();
  // The selected sample read again; none (after the warning under `titulo`) when nothing is
  // selected, the sample is gone or the file fails.
  std::optional<agenda_amostras::ItemAgenda> ler_selecionada(const QString& titulo);
  void abrir_dialogo(std::optional<agenda_amostras::ItemAgenda> amostra);
  void posicionar(const QString& modo);
  void ajustar_topo(int largura, int altura);

  GanchosAgenda ganchos_;
  QString modo_;

  TopBar* topbar_ = nullptr;
  QLineEdit* busca_ = nullptr;
  QComboBox* filtro_ = nullptr;
  QLabel* contagem_ = nullptr;
  QLabel* cloud_ = nullptr;
  QTableView* tabela_ = nullptr;
  ModeloAgenda* modelo_ = nullptr;
  QVBoxLayout* conteudo_ = nullptr;
  QWidget* ferramentas_ = nullptr;
  QWidget* acoes_ = nullptr;
  QGridLayout* grade_ferramentas_ = nullptr;
  QGridLayout* grade_acoes_ = nullptr;
  BotaoArredondado* inicio_ = nullptr;
  BotaoArredondado* nova_ = nullptr;
  BotaoArredondado* detalhes_ = nullptr;
  BotaoArredondado* etiqueta_ = nullptr;
  BotaoArredondado* editar_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
  BotaoArredondado* sincronizar_ = nullptr;
  BotaoArredondado* preparar_ = nullptr;
  QPointer<DialogoAmostra> dialogo_;
};

}  // namespace korva
