#pragma once
// The history screen: every saved test, newest first. The tests are read from the database once
// per reload and kept as lean display rows; the filters and the search run over those rows in
// memory, so typing stays fast with a hundred thousand tests. From here tests are consulted,
// archived, restored, deleted for good, marked for the custom report and handed to the document
// buttons.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "base/registro_ensaio.h"
#include "screens/modelo_historico.h"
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
class DialogoDiarioEnsaios;
class DialogoVerificarLaudo;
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
  // The CSV export's file chooser (empty: the system's save dialog).
  std::function<QString(QWidget* pai, const QString& sugestao)> escolher_arquivo_csv;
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
  // "VERIFICAR LAUDO": the check of an issued report's code or QR text, modal over the screen
  // and shown without waiting (it closes itself).
  DialogoVerificarLaudo* abrir_verificacao_laudo();
  // "DIÁRIO DE ENSAIOS": the journal of runs over the history (deleted on close).
  DialogoDiarioEnsaios* abrir_diario_ensaios();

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
  // The marked tests, else the listed ones in their order.
  void exportar_csv();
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
  BotaoArredondado* exportar_csv_ = nullptr;
  BotaoArredondado* verificar_laudo_ = nullptr;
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
