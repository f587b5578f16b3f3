#pragma once
// The history screen: every saved test, newest first. The tests are read from the database once
// per reload and kept as lean display rows; the filters and the search run over those rows in
// memory, so typing stays fast with a hundred thousand tests. From here tests are consulted,
// archived, restored, deleted for good, marked for the custom report and handed to the document
// buttons.
#include <QAbstractTableModel>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/registro_ensaio.h"
#include "storage/banco.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTableView;

namespace korva {

class BotaoArredondado;
class DetalhesEnsaio;
class TopBar;

// What the screen asks of the main window. An empty document hook tells the operator the
// document is not available yet; an empty `solicitar_acesso` refuses.
struct GanchosHistorico {
  std::function<void()> abrir_inicio;
  std::function<void(QLabel*)> registrar_status;
  // The administrative authorization: true only after a successful authentication.
  std::function<bool(QWidget* pai, const QString& titulo, const QString& descricao)>
      solicitar_acesso;
  // Parameterless: each reads the selection or the marks from the screen itself.
  std::function<void()> gerar_etiqueta;
  std::function<void()> gerar_laudo_individual;
  std::function<void()> gerar_laudo_conjunto;
  std::function<void()> gerar_laudo_personalizado;
};

enum ColunaHistorico : int {
  COLUNA_MARCAR = 0,
  COLUNA_ID,
  COLUNA_STATUS,
  COLUNA_AMOSTRA,
  COLUNA_TIPO,
  COLUNA_CLIENTE,
  COLUNA_OBRA,
  COLUNA_LOTE,
  COLUNA_DATA,
  COLUNA_PRENSA,
  COLUNA_MPA,
  COLUNA_FAIXA,
  NUMERO_COLUNAS_HISTORICO
};

inline const QString STATUS_FILTRO_ATIVOS = QStringLiteral("Ativos");
inline const QString STATUS_FILTRO_ARQUIVADOS = QStringLiteral("Arquivados");
inline const QString FILTRO_TODOS = QStringLiteral("Todos");

// The table's rows. Each test keeps only its display texts and its lower-case search text, packed
// in two UTF-8 buffers, with its id, archive flag and type; the full records are not kept.
class ModeloHistorico : public QAbstractTableModel {
  Q_OBJECT
 public:
  // `marcados` is read to draw the check column; it must outlive the model.
  explicit ModeloHistorico(const std::set<long long>& marcados, QObject* parent = nullptr);

  // Where the rows come from: tells how many there are, then visits each (the test database's
  // `percorrer_ensaios_historico`, or a list of a test's own).
  using FonteHistorico =
      std::function<void(const std::function<void(std::size_t)>& quantas,
                         const std::function<void(const banco::LinhaHistoricoBanco&)>& visitar)>;
  // One row: its id, where its texts are, its archive flag and type.
  struct Linha {
    long long id = 0;
    // Start of each column's text in textos_ (columns ID..FAIXA), then the end of the last.
    std::array<std::uint32_t, NUMERO_COLUNAS_HISTORICO> textos{};
    std::uint32_t busca = 0;  // start and length of the search text in busca_
    std::uint32_t tamanho_busca = 0;
    std::int8_t tipo = -1;  // index of an exact match in TIPOS_ENSAIO
    bool arquivado = false;
  };
  // The rows of one read, ready to be shown. Built from plain data only, so any thread may read
  // them; the model takes them on its own thread.
  struct Leitura {
    std::vector<Linha> linhas;
    std::string textos;
    std::string busca;
  };
  // The visited tests (in their order). Throws what the source throws.
  static Leitura ler(const FonteHistorico& fonte, const std::set<long long>& arquivados);
  // Replaces the rows with those read and lists none until filtered.
  void aplicar(Leitura leitura);
  // Both at once. When the source fails, the model is left empty and the error passes on.
  void carregar(const FonteHistorico& fonte, const std::set<long long>& arquivados);
  void limpar();
  // Lists the rows that pass: status "Ativos", "Arquivados" or "Todos" (empty: "Ativos"), type
  // "Todos" or an exact type, and `termo` (trimmed; compared lower-cased) as a substring of the
  // search text. Returns how many are listed.
  int filtrar(const QString& status, const QString& tipo, const QString& termo);

  int total() const { return int(linhas_.size()); }
  long long id_da_linha(int linha) const;
  bool arquivado(int linha) const;
  int linha_do_id(long long id) const;  // -1 when not listed
  QString texto(int linha, int coluna) const;
  // The check glyph of one listed row, or of every listed row, was changed.
  void marcacao_alterada(int linha);
  void marcacoes_alteradas();

  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao,
                      int papel = Qt::DisplayRole) const override;

 private:
  const std::set<long long>& marcados_;
  std::vector<Linha> linhas_;
  std::vector<std::uint32_t> visiveis_;  // indices into linhas_, in order
  std::string textos_;
  std::string busca_;
};

class TelaHistorico : public QWidget {
  Q_OBJECT
 public:
  TelaHistorico(QWidget* parent, GanchosHistorico ganchos);

  ~TelaHistorico() override;

  // Reads the tests and the archived ids again and lists them through the current filters
  // ("ATUALIZAR", after archiving, restoring or deleting). A hundred thousand tests take longer
  // than a frame to read, so the file is read on a worker: until its rows arrive (by a queued
  // call) the table keeps the rows it had and the count line says it is loading. A new read
  // replaces one under way.
  void carregar_historico();
  // The same, only when the file changed since the last read (a save here, another program's
  // write, an archive): opening the screen again costs a check, not a read. True when a read
  // started.
  bool recarregar_se_mudou();
  // A read under way, and waiting for it (its rows listed, or its error shown, on return).
  bool carregando() const { return carga_ != nullptr; }
  void esperar_carga();
  // Reads and lists before returning (carregar_historico, then esperar_carga).
  void recarregar();
  // Lists the rows already read through the current filters again.
  void aplicar_filtros();
  void ao_digitar_busca();
  void limpar_filtros_historico();

  // The selected test's id; without a selection, the warning and nothing.
  std::optional<long long> obter_id_historico_selecionado();
  void atualizar_botoes_gerenciamento_historico();

  // Marks: by listed row, all listed rows, none.
  void alternar_marcacao_historico(int linha);
  void atualizar_checkbox_historico(int linha);
  void selecionar_todos_visiveis_historico();
  void limpar_selecao_personalizada_historico();
  void atualizar_contagem_selecao_historico(std::optional<int> quantidade_exibida = {});
  const std::set<long long>& ids_marcados() const { return ids_marcados_historico_; }

  void arquivar_ensaio_historico();
  void restaurar_ensaio_historico();
  void excluir_ensaio_historico();
  // The detail window of the selected test (null when none opened).
  DetalhesEnsaio* abrir_detalhes_historico();

  // Rearranges the screen for a width (below 900 px the narrow arrangement).
  void layout_historico_responsivo(int largura);

  TopBar* topbar() const { return topbar_; }
  ModeloHistorico* modelo() const { return modelo_; }
  QTableView* tabela() const { return tabela_; }
  QLineEdit* busca() const { return busca_; }
  QComboBox* combo_tipo() const { return tipo_; }
  QComboBox* combo_status() const { return status_; }
  QLabel* contagem() const { return contagem_; }
  BotaoArredondado* botao(const QString& texto) const;  // by caption; "LAUDO DOS MARCADOS…" too
  BotaoArredondado* botao_arquivar() const { return arquivar_; }
  BotaoArredondado* botao_restaurar() const { return restaurar_; }
  BotaoArredondado* botao_excluir() const { return excluir_; }
  BotaoArredondado* botao_laudo_marcados() const { return laudo_marcados_; }
  bool estreito() const { return estreito_; }
  int colunas_rodape() const { return colunas_rodape_; }
  int colunas_gerenciamento() const { return colunas_gerenciamento_; }
  int colunas_marcacao() const { return colunas_marcacao_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  struct Carga;
  // Reads the file, which was `versao` just before.
  void carregar_historico(banco::VersaoBanco versao);
  // On the UI thread, when the worker of read `geracao` is done.
  void concluir_carga(std::uint64_t geracao);
  void parar_carga();
  void montar_filtros(QWidget* corpo);
  void montar_tabela(QWidget* corpo);
  void montar_botoes(QWidget* corpo);
  void ajustar_colunas();
  void ajustar_topo(int largura, int altura);
  void documento(const std::function<void()>& gancho, const QString& indisponivel);
  void arranjar_filtros(bool estreito);
  void arranjar_rodape(bool estreito, int colunas);
  void arranjar_grade(QGridLayout* grade, const std::vector<BotaoArredondado*>& botoes,
                      bool estreito, int colunas, bool a_direita);

  GanchosHistorico ganchos_;
  std::set<long long> ids_marcados_historico_;
  QString termo_aplicado_;

  TopBar* topbar_ = nullptr;
  QScrollArea* area_ = nullptr;
  QLineEdit* busca_ = nullptr;
  QComboBox* tipo_ = nullptr;
  QComboBox* status_ = nullptr;
  QLabel* rotulo_busca_ = nullptr;
  QLabel* rotulo_tipo_ = nullptr;
  QLabel* rotulo_status_ = nullptr;
  BotaoArredondado* limpar_ = nullptr;
  QGridLayout* grade_filtros_ = nullptr;
  ModeloHistorico* modelo_ = nullptr;
  QTableView* tabela_ = nullptr;
  QLabel* contagem_ = nullptr;
  QGridLayout* grade_rodape_ = nullptr;
  QGridLayout* grade_gerenciamento_ = nullptr;
  QGridLayout* grade_marcacao_ = nullptr;
  std::vector<BotaoArredondado*> botoes_rodape_;
  std::vector<BotaoArredondado*> botoes_gerenciamento_;
  std::vector<BotaoArredondado*> botoes_marcacao_;
  BotaoArredondado* arquivar_ = nullptr;
  BotaoArredondado* restaurar_ = nullptr;
  BotaoArredondado* excluir_ = nullptr;
  BotaoArredondado* laudo_marcados_ = nullptr;
  // The file as it was when the rows were read (none: never read, or the read failed).
  std::optional<banco::VersaoBanco> versao_lida_;
  std::shared_ptr<Carga> carga_;  // the read under way
  std::uint64_t geracao_ = 0;     // of the latest read started
  std::thread leitor_;
  bool filtrando_ = false;  // set while the filters are reset together
  bool estreito_ = false;
  int colunas_rodape_ = 0;
  int colunas_gerenciamento_ = 0;
  int colunas_marcacao_ = 0;
  bool arranjado_ = false;
};

}  // namespace korva
