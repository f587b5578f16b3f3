/*
 * Shows the saved tests in a filterable table, with buttons that open, mark, archive, restore,
 * delete and export them or pass report work to the hooks given at construction. A worker thread
 * reads the database: carregar_historico starts it, the worker leaves its result in a shared
 * Carga, and concluir_carga moves that into the model on the UI thread and reapplies the filters.
 * The generation number and carga_ decide whether a result still counts. Marks are a set of test
 * ids kept apart from the table's single selected row, which archive, restore and delete act on.
 */
#include "screens/tela_historico.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/formato.h"
#include "base/paleta.h"
#include "base/tipos_ensaio.h"
#include "platform/plataforma.h"
#include "screens/detalhes_ensaio.h"
#include "screens/dialogo_diario_ensaios.h"
#include "screens/dialogo_verificar_laudo.h"
#include "screens/exportacao_historico.h"
#include "storage/banco.h"
#include "storage/gerenciamento_historico.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/rotulos.h"

namespace korva {

namespace gh = gerenciamento_historico;

namespace {

// Pixel widths compared with the whole screen's width, margins included. Below LARGURA_ESTREITA
// the filters and button rows wrap, and the other three thresholds then pick how many columns each
// button group gets.
constexpr int LARGURA_ESTREITA = 900;
constexpr int LARGURA_RODAPE_2_COLUNAS = 690;
constexpr int LARGURA_GERENCIAMENTO_3_COLUNAS = 650;
constexpr int LARGURA_MARCACAO_3_COLUNAS = 720;
constexpr int LARGURA_MINIMA_COLUNA = 45;
constexpr int ALTURA_UTIL_CORPO = 420;

// Base width of each table column, in column order. ajustar_colunas also uses these as
// proportions. The first entry, 42, is raised to the 45 minimum wherever the array is read, so the
// effective total is 1062 px.
constexpr std::array<int, NUMERO_COLUNAS_HISTORICO> LARGURAS{42,  45, 82, 85, 110, 145,
                                                             145, 90, 90, 70, 70,  85};

const QString TITULO_HISTORICO = QStringLiteral("Histórico");
const QString NAO_ENCONTRADO = QStringLiteral("Ensaio não encontrado.");
// Both the button's label when nothing is marked and the prefix that botao() matches, since the
// shown label gains a count.
const QString LAUDO_MARCADOS = QStringLiteral("LAUDO DOS MARCADOS");

// Reads the exception text as UTF-8, so accented messages survive the trip into a dialog.
QString erro_de(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TelaHistorico

TelaHistorico::TelaHistorico(QWidget* parent, GanchosHistorico ganchos)
    : QWidget(parent), ganchos_(std::move(ganchos)) {
  // The three montar_ calls below depend on their order: the table and the button rows go into the
  // body's layout after the filter card, and later steps touch widgets from all three.
  preencher_fundo(this, COR_FUNDO);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  topbar_ = criar_topbar(this, QStringLiteral("Histórico de ensaios"),
                         QStringLiteral("Consulte resultados, curvas e gere laudos a partir dos "
                                        "registros salvos."),
                         true, ganchos_.abrir_inicio, ganchos_.registrar_status);
  v->addWidget(topbar_);
  // Short windows scroll the body instead of squeezing the table away.
  area_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  v->addWidget(area_, 1);
  auto* corpo = new QWidget(area_);
  area_->setWidget(corpo);
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(32, 0, 32, 20);
  cv->setSpacing(12);
  montar_filtros(corpo);
  montar_tabela(corpo);
  montar_botoes(corpo);
  // Needs every widget built above. The test for narrow is a strict less-than, so passing exactly
  // 900 gives the wide arrangement until the first resize event brings the real width.
  layout_historico_responsivo(LARGURA_ESTREITA);
  // With no row selected yet, this leaves archive, restore and delete disabled.
  atualizar_botoes_gerenciamento_historico();
}

void TelaHistorico::montar_filtros(QWidget* corpo) {
  QFrame* card = criar_card(corpo);
  auto* interno = new QWidget(card);
  qobject_cast<QGridLayout*>(card->layout())->addWidget(interno, 0, 0);
  grade_filtros_ = new QGridLayout(interno);
  grade_filtros_->setContentsMargins(22, 16, 22, 16);
  grade_filtros_->setHorizontalSpacing(10);
  grade_filtros_->setVerticalSpacing(10);

  busca_ = criar_campo(grade_filtros_, QStringLiteral("BUSCAR"), 0, 0, 18);
  // The field's label is fetched from its property because arranjar_filtros moves label and field
  // as separate grid items.
  rotulo_busca_ = busca_->property("rotulo").value<QLabel*>();
  busca_->installEventFilter(this);
  // Edits without a key (paste from the menu) filter too; a key's release would find nothing new.
  connect(busca_, &QLineEdit::textEdited, this, [this] { ao_digitar_busca(); });

  // FILTRO_TODOS comes first, so index 0 means no restriction by type. limpar_filtros_historico
  // relies on that position.
  QStringList tipos{FILTRO_TODOS};
  for (const TipoEnsaio& t : TIPOS_ENSAIO)
    tipos << QString::fromLatin1(t.chave.data(), qsizetype(t.chave.size()));
  tipo_ = criar_combo_campo(grade_filtros_, QStringLiteral("TIPO"), tipos, 0, 2, 16);
  tipo_->setCurrentIndex(0);
  rotulo_tipo_ = tipo_->property("rotulo").value<QLabel*>();
  // Index 0 is the active tests here, not all of them, so both the initial view and a cleared
  // filter leave archived tests out.
  status_ =
      criar_combo_campo(grade_filtros_, QStringLiteral("STATUS"),
                        {STATUS_FILTRO_ATIVOS, STATUS_FILTRO_ARQUIVADOS, FILTRO_TODOS}, 0, 4, 10);
  status_->setCurrentIndex(0);
  rotulo_status_ = status_->property("rotulo").value<QLabel*>();
  // Connected only after the initial setCurrentIndex calls: aplicar_filtros uses modelo_, which
  // montar_tabela creates later. The filtrando_ flag lets a reset change both boxes without
  // filtering once for each.
  for (QComboBox* c : {tipo_, status_})
    connect(c, &QComboBox::currentIndexChanged, this, [this] {
      if (!filtrando_) aplicar_filtros();
    });
  limpar_ = botao_korva(
      interno, QStringLiteral("LIMPAR"), [this] { limpar_filtros_historico(); }, false, 8);
  corpo->layout()->addWidget(card);
}

void TelaHistorico::montar_tabela(QWidget* corpo) {
  QFrame* card = criar_card(corpo);
  auto* interno = new QWidget(card);
  qobject_cast<QGridLayout*>(card->layout())->addWidget(interno, 0, 0);
  auto* v = new QVBoxLayout(interno);
  v->setContentsMargins(22, 16, 22, 18);
  v->setSpacing(10);
  v->addWidget(rotulo(interno, QStringLiteral("REGISTROS"), fonte(9, true), COR_AMARELO));

  // The model is given the set of marked ids. Code that changes the set must then tell the model
  // through marcacao_alterada or marcacoes_alteradas so that the check boxes are redrawn.
  modelo_ = new ModeloHistorico(ids_marcados_historico_, this);
  tabela_ = new QTableView(interno);
  tabela_->setModel(modelo_);
  // Created without a parent because the table takes over the scroll bars it is given.
  tabela_->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  tabela_->setHorizontalScrollBar(new BarraRolagemArredondada(Qt::Horizontal));
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setShowGrid(false);
  tabela_->setWordWrap(false);
  tabela_->setCornerButtonEnabled(false);
  tabela_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  tabela_->setFrameShape(QFrame::NoFrame);
  // Fixed row heights: the view never measures a row, whatever the number of tests.
  QHeaderView* vertical = tabela_->verticalHeader();
  vertical->hide();
  vertical->setSectionResizeMode(QHeaderView::Fixed);
  vertical->setDefaultSectionSize(32);
  QHeaderView* cabecalho = tabela_->horizontalHeader();
  cabecalho->setMinimumSectionSize(LARGURA_MINIMA_COLUNA);
  cabecalho->setHighlightSections(false);
  cabecalho->setSectionsClickable(false);
  cabecalho->setStretchLastSection(false);
  // Column widths can be set only once the model is attached, since the header has no sections
  // before that.
  for (int c = 0; c < NUMERO_COLUNAS_HISTORICO; ++c)
    tabela_->setColumnWidth(c, std::max(LARGURA_MINIMA_COLUNA, LARGURAS[std::size_t(c)]));
  tabela_->setMinimumHeight(200);
  // The viewport, not the table, receives the mouse presses on cells and the resizes that change
  // the room for columns. eventFilter handles both.
  tabela_->viewport()->installEventFilter(this);
  connect(tabela_, &QTableView::doubleClicked, this, [this] { abrir_detalhes_historico(); });
  // Must follow setModel, which installs a new selection model; a connection made earlier would be
  // tied to the old one.
  connect(tabela_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { atualizar_botoes_gerenciamento_historico(); });
  v->addWidget(tabela_, 1);
  static_cast<QVBoxLayout*>(corpo->layout())->addWidget(card, 1);
}

void TelaHistorico::montar_botoes(QWidget* corpo) {
  auto* lv = static_cast<QVBoxLayout*>(corpo->layout());
  // Makes a holder widget with an empty grid, appends it to the body and stores the holder in the
  // caller's variable. The buttons are only created here; the arranjar_ methods put them into the
  // grids.
  auto grade_em = [&](QWidget*& w) {
    w = new QWidget(corpo);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    lv->addWidget(w);
    return g;
  };
  // Reused for three holders in turn. Each grade_em call replaces it, so a button's parent is
  // whichever holder was made last before it, and moving a button across such a call would put it
  // in another row.
  QWidget* w = nullptr;
  grade_rodape_ = grade_em(w);
  contagem_ =
      rotulo(w, QStringLiteral("0 ensaio(s) encontrado(s)"), fonte(8), COR_TEXTO_SECUNDARIO);
  contagem_->setWordWrap(true);
  contagem_->setMinimumWidth(120);
  auto botao = [&](QWidget* pai, const QString& texto, std::function<void()> f, int largura,
                   bool primario = false) {
    BotaoArredondado* b = botao_korva(pai, texto, std::move(f), primario, largura);
    return b;
  };
  // The order of this list is the order on screen, as arranjar_rodape places buttons by index. The
  // hooks are read from ganchos_ at the click, not when the button is built.
  botoes_rodape_ = {
      botao(
          w, QStringLiteral("ATUALIZAR"), [this] { carregar_historico(); }, 10),
      botao(
          w, QStringLiteral("VER ENSAIO"), [this] { abrir_detalhes_historico(); }, 10),
      botao(
          w, QStringLiteral("ETIQUETA QR"),
          [this] {
            documento(ganchos_.gerar_etiqueta,
                      QStringLiteral("A etiqueta QR ainda não está disponível nesta versão."));
          },
          11),
      botao(
          w, QStringLiteral("RELATÓRIO INDIVIDUAL"),
          [this] {
            documento(ganchos_.gerar_laudo_individual,
                      QStringLiteral("O relatório individual ainda não está disponível nesta "
                                     "versão."));
          },
          19),
      botao(
          w, QStringLiteral("RELATÓRIO DO GRUPO"),
          [this] {
            documento(ganchos_.gerar_laudo_conjunto,
                      QStringLiteral("O relatório do grupo ainda não está disponível nesta "
                                     "versão."));
          },
          17)};

  grade_gerenciamento_ = grade_em(w);
  arquivar_ = botao(
      w, QStringLiteral("ARQUIVAR"), [this] { arquivar_ensaio_historico(); }, 10);
  restaurar_ = botao(
      w, QStringLiteral("RESTAURAR"), [this] { restaurar_ensaio_historico(); }, 10);
  excluir_ = botao(
      w, QStringLiteral("EXCLUIR..."), [this] { excluir_ensaio_historico(); }, 10);
  verificar_laudo_ = botao(
      w, QStringLiteral("VERIFICAR LAUDO"), [this] { abrir_verificacao_laudo(); }, 15);
  auto* diario = botao(
      w, QStringLiteral("DIÁRIO DE ENSAIOS"), [this] { abrir_diario_ensaios(); }, 17);
  botoes_gerenciamento_ = {arquivar_, restaurar_, excluir_, verificar_laudo_, diario};

  grade_marcacao_ = grade_em(w);
  laudo_marcados_ = botao(
      w, LAUDO_MARCADOS,
      [this] {
        documento(ganchos_.gerar_laudo_personalizado,
                  QStringLiteral("O laudo dos marcados ainda não está disponível nesta versão."));
      },
      22, true);
  // Nothing is marked at the start; atualizar_contagem_selecao_historico enables the button once
  // the set has an id.
  laudo_marcados_->setEnabled(false);
  botoes_marcacao_ = {botao(
                          w, QStringLiteral("MARCAR VISÍVEIS"),
                          [this] { selecionar_todos_visiveis_historico(); }, 14),
                      botao(
                          w, QStringLiteral("LIMPAR MARCAÇÃO"),
                          [this] { limpar_selecao_personalizada_historico(); }, 14),
                      laudo_marcados_};
  exportar_csv_ = botao(
      w, QStringLiteral("EXPORTAR CSV"), [this] { exportar_csv(); }, 14);
  botoes_marcacao_.push_back(exportar_csv_);
}

void TelaHistorico::exportar_csv() {
  // Marked tests win over the visible list, and they are exported even when the current filter
  // hides them. With no marks, the rows shown are exported in table order.
  std::vector<long long> ids;
  if (!ids_marcados_historico_.empty()) {
    // Copied from the end of the set to its start, so the file's order comes from the ids and not
    // from the order in which they were marked.
    ids.assign(ids_marcados_historico_.rbegin(), ids_marcados_historico_.rend());
  } else {
    const int n = modelo_->rowCount();
    ids.reserve(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) ids.push_back(modelo_->id_da_linha(r));
  }
  exportar_csv_historico(this, ids, ganchos_.escolher_arquivo_csv);
}

// Finds a button by its current label. The marked-report button also answers to any text starting
// with its base label, so "LAUDO DOS MARCADOS" finds it while it reads "LAUDO DOS MARCADOS (3)".
// Returns nullptr when no label matches.
BotaoArredondado* TelaHistorico::botao(const QString& texto) const {
  for (auto* lista : {&botoes_rodape_, &botoes_gerenciamento_, &botoes_marcacao_})
    for (BotaoArredondado* b : *lista)
      if (b->text() == texto || (b == laudo_marcados_ && texto.startsWith(LAUDO_MARCADOS)))
        return b;
  return texto == limpar_->text() ? limpar_ : nullptr;
}

// Runs the hook if one was supplied; an empty hook leads to the given "not available" message, so
// the buttons work in a program that supplies only some of them.
void TelaHistorico::documento(const std::function<void()>& gancho, const QString& indisponivel) {
  if (gancho) {
    gancho();
    return;
  }
  avisar(this, TITULO_HISTORICO, indisponivel, TipoDialogo::Informacao);
}

// --- Reading and filtering --------------------------------------------------------------------

// One read on the worker: what it hands to the UI thread.
struct TelaHistorico::Carga {
  // Set on the UI thread before the worker starts, and copied to versao_lida_ only if the read
  // succeeds.
  banco::VersaoBanco versao;
  // Written by the UI thread while the worker polls it at each row, hence atomic.
  std::atomic<bool> parar{false};
  // Guards pronta, leitura and erro, which the worker fills in. An empty leitura once pronta is
  // true means that the read failed and erro holds the reason.
  std::mutex mutex;
  bool pronta = false;
  std::optional<IndiceHistorico> leitura;
  QString erro;
  QString contagem_antes;  // the count line the read replaced
};

namespace {

// Thrown from the row visitor to leave the database loop early. It does not derive from
// std::exception, so a stop is not mistaken for a read error.
struct CargaInterrompida {};

}  // namespace

// The worker uses this, and destroying a joinable std::thread ends the program, so the read is
// stopped and joined before the members go.
TelaHistorico::~TelaHistorico() { parar_carga(); }

// The version is taken before the rows are read. If it changes during the read, the stored value
// is already out of date and the next recarregar_se_mudou reads again instead of missing the
// change.
void TelaHistorico::carregar_historico() { carregar_historico(banco::versao_banco()); }

// Blocking form: when it returns, the read has been taken into the table or its failure has been
// reported.
void TelaHistorico::recarregar() {
  carregar_historico();
  esperar_carga();
}

// Blocks the calling thread until the worker ends. The flag must be set before the join, or the
// join would wait for the whole read. Does nothing harmful when no read is running.
void TelaHistorico::parar_carga() {
  if (carga_) carga_->parar = true;
  // A stopped read ends at its next row.
  if (leitor_.joinable()) leitor_.join();
  carga_.reset();
}

bool TelaHistorico::recarregar_se_mudou() {
  banco::VersaoBanco agora = banco::versao_banco();
  // An empty versao_lida_, as during a read or after a failed one, counts as changed, so a call at
  // that moment starts a new read. Returns true only when it starts one.
  if (versao_lida_ && *versao_lida_ == agora) return false;
  carregar_historico(std::move(agora));
  return true;
}

void TelaHistorico::carregar_historico(banco::VersaoBanco versao) {
  // Cleared first so that a read which fails or is stopped cannot leave the table looking up to
  // date.
  versao_lida_.reset();
  // The earlier worker must be joined before leitor_ is assigned below, because assigning to a
  // joinable std::thread terminates the program.
  parar_carga();
  auto carga = std::make_shared<Carga>();
  carga->versao = std::move(versao);
  carga_ = carga;
  // Identifies this read. A completion call still queued from an earlier one carries a smaller
  // number, and concluir_carga drops it.
  const std::uint64_t geracao = ++geracao_;
  carga->contagem_antes = contagem_->text();
  contagem_->setText(QStringLiteral("Carregando os ensaios..."));
  // The lambda holds its own share of the Carga and gets the generation by value, so it does not
  // read carga_ or geracao_, which belong to the UI thread.
  leitor_ = std::thread([this, carga, geracao] {
    plataforma::nomear_thread("KDX-Historico");
    // Wraps the database walk so that the stop flag is tested before each row is handed on.
    // ler_indice_historico gets the rows through this and needs to know nothing about stopping.
    const auto fonte = [&](const std::function<void(std::size_t)>& quantas,
                           const std::function<void(const banco::LinhaHistoricoBanco&)>& visitar) {
      banco::percorrer_ensaios_historico(quantas, [&](const banco::LinhaHistoricoBanco& l) {
        if (carga->parar) throw CargaInterrompida{};
        visitar(l);
      });
    };
    std::optional<IndiceHistorico> leitura;
    QString erro;
    try {
      // The list of archived ids is also fetched here on the worker, keeping that query off the UI
      // thread.
      leitura = ler_indice_historico(fonte, gh::listar_ids_arquivados());
    } catch (const CargaInterrompida&) {
      // A stopped read publishes nothing and queues no completion; whoever stopped it is waiting
      // in the join.
      return;
    } catch (const std::exception& e) {
      erro = erro_de(e);
    } catch (...) {
      // An exception that escapes a thread function terminates the program, so anything else is
      // turned into an ordinary failure message.
      erro = QStringLiteral("falha desconhecida");
    }
    {
      std::lock_guard trava(carga->mutex);
      carga->leitura = std::move(leitura);
      carga->erro = erro;
      carga->pronta = true;
    }
    // The screen outlives this thread (its destructor joins it), so `this` is safe to name.
    QMetaObject::invokeMethod(
        this, [this, geracao] { concluir_carga(geracao); }, Qt::QueuedConnection);
  });
}

// Joins the worker and completes the read directly, without needing the event loop. The completion
// the worker queued still arrives later, finds carga_ empty and returns.
void TelaHistorico::esperar_carga() {
  if (!carga_) return;
  if (leitor_.joinable()) leitor_.join();
  concluir_carga(geracao_);
}

void TelaHistorico::concluir_carga(std::uint64_t geracao) {
  // A read replaced by a newer one, or already taken by esperar_carga, brings nothing.
  if (geracao != geracao_ || !carga_) return;
  {
    std::lock_guard trava(carga_->mutex);
    // Nothing has been published yet, so carga_ stays in place for the call that follows the
    // result.
    if (!carga_->pronta) return;
  }
  // By now the worker has at most its final queued call left to make, so this wait is short. After
  // the join the result can be read without the lock.
  if (leitor_.joinable()) leitor_.join();
  // Emptying carga_ marks the read as taken before any dialog opens, so a second call for the same
  // generation stops at the first check.
  const std::shared_ptr<Carga> carga = std::move(carga_);
  if (!carga->leitura) {
    modelo_->limpar();
    contagem_->setText(carga->contagem_antes);
    atualizar_botoes_gerenciamento_historico();
    avisar(this, TITULO_HISTORICO,
           QStringLiteral("Não foi possível carregar os ensaios.\n\nErro: ") + carga->erro,
           TipoDialogo::Erro);
    return;
  }
  // The new index must be in the model before aplicar_filtros runs, since the filter works on it
  // and supplies the count to show.
  modelo_->aplicar(std::move(*carga->leitura));
  versao_lida_ = carga->versao;
  aplicar_filtros();
}

void TelaHistorico::aplicar_filtros() {
  // The normalised term is remembered so that ao_digitar_busca can tell a real change: "  Abc " is
  // stored as "abc", and typing one more space does not filter again.
  termo_aplicado_ = busca_->text().trimmed().toLower();
  const int n = modelo_->filtrar(status_->currentText(), tipo_->currentText(), termo_aplicado_);
  atualizar_contagem_selecao_historico(n);
  atualizar_botoes_gerenciamento_historico();
}

// Reached from both textEdited and the key release, so one keystroke usually calls it twice; the
// second call finds the term already applied.
void TelaHistorico::ao_digitar_busca() {
  // Keys that leave the text as it was (arrows, Shift) change nothing in the list.
  if (busca_->text().trimmed().toLower() == termo_aplicado_) return;
  aplicar_filtros();
}

void TelaHistorico::limpar_filtros_historico() {
  // Holds back the filtering that the two combo boxes would trigger, so the list is filtered once,
  // at the end, with all three values reset. Clearing the field in code does not emit textEdited.
  filtrando_ = true;
  busca_->clear();
  tipo_->setCurrentIndex(0);
  status_->setCurrentIndex(0);
  filtrando_ = false;
  aplicar_filtros();
}

// Returns the selected row's id, or tells the user to select one and returns nothing. Callers can
// therefore just return on an empty result without a message of their own.
std::optional<long long> TelaHistorico::obter_id_historico_selecionado() {
  const QModelIndexList linhas = tabela_->selectionModel()->selectedRows();
  if (linhas.isEmpty()) {
    avisar(this, TITULO_HISTORICO, QStringLiteral("Selecione um ensaio na tabela."));
    return std::nullopt;
  }
  return modelo_->id_da_linha(linhas.first().row());
}

void TelaHistorico::atualizar_botoes_gerenciamento_historico() {
  const QModelIndexList linhas = tabela_->selectionModel()->selectedRows();
  // All three start disabled. A selected active test enables archive and delete, an archived one
  // restore and delete; delete being enabled does not mean it is allowed, as
  // excluir_ensaio_historico checks that later.
  bool arquivar = false, restaurar = false, excluir = false;
  if (!linhas.isEmpty()) {
    try {
      const bool arquivado = gh::esta_arquivado(modelo_->id_da_linha(linhas.first().row()));
      arquivar = !arquivado;
      restaurar = arquivado;
      excluir = true;
    } catch (const std::exception&) {
      // The state is unknown: nothing to offer, and no dialog for a mere selection.
    }
  }
  arquivar_->setEnabled(arquivar);
  restaurar_->setEnabled(restaurar);
  excluir_->setEnabled(excluir);
}

// --- Marks -------------------------------------------------------------------------------------

void TelaHistorico::alternar_marcacao_historico(int linha) {
  // Accepts row numbers outside the table and ignores them, so callers need not check.
  if (linha < 0 || linha >= modelo_->rowCount()) return;
  const long long id = modelo_->id_da_linha(linha);
  // erase returns how many ids it removed: 1 means the test was marked and now is not, 0 means it
  // was not marked and is inserted. Keying by id and not by row lets marks survive filtering and
  // reloads.
  if (!ids_marcados_historico_.erase(id)) ids_marcados_historico_.insert(id);
  atualizar_checkbox_historico(linha);
  atualizar_contagem_selecao_historico();
}

void TelaHistorico::atualizar_checkbox_historico(int linha) { modelo_->marcacao_alterada(linha); }

void TelaHistorico::selecionar_todos_visiveis_historico() {
  // Adds the rows that pass the current filter to the existing marks; tests marked under another
  // filter stay marked.
  const int n = modelo_->rowCount();
  for (int r = 0; r < n; ++r) ids_marcados_historico_.insert(modelo_->id_da_linha(r));
  modelo_->marcacoes_alteradas();
  atualizar_contagem_selecao_historico();
}

// Clears every mark, including those on tests the filter currently hides.
void TelaHistorico::limpar_selecao_personalizada_historico() {
  ids_marcados_historico_.clear();
  modelo_->marcacoes_alteradas();
  atualizar_contagem_selecao_historico();
}

void TelaHistorico::atualizar_contagem_selecao_historico(std::optional<int> quantidade_exibida) {
  // The caller may pass the count it just got from filtering; otherwise the model's row count is
  // used. With 12 rows and 3 marks, the line starts "12 ensaio(s) encontrado(s)  |  3 marcado(s)"
  // and the button reads "LAUDO DOS MARCADOS (3)". The second figure includes marked tests the
  // filter hides.
  const int n = quantidade_exibida.value_or(modelo_->rowCount());
  const int m = int(ids_marcados_historico_.size());
  contagem_->setText(
      QStringLiteral("%1 ensaio(s) encontrado(s)  |  %2 marcado(s) para laudo personalizado")
          .arg(n)
          .arg(m));
  laudo_marcados_->setText(m > 0 ? QStringLiteral("%1 (%2)").arg(LAUDO_MARCADOS).arg(m)
                                 : LAUDO_MARCADOS);
  laudo_marcados_->setEnabled(m > 0);
}

// --- Archive, restore, delete ------------------------------------------------------------------

void TelaHistorico::arquivar_ensaio_historico() {
  const QString titulo = QStringLiteral("Arquivar ensaio");
  auto falhou = [&](const std::exception& e) {
    avisar(this, titulo,
           QStringLiteral("Não foi possível arquivar o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
  };
  const std::optional<long long> id = obter_id_historico_selecionado();
  if (!id) return;
  std::optional<RegistroEnsaio> ensaio;
  try {
    // The table may be older than the database, so the test is looked up again and its state
    // checked before the user is asked anything.
    ensaio = banco::buscar_ensaio(*id);
    if (ensaio && gh::esta_arquivado(*id)) {
      avisar(this, titulo, QStringLiteral("Este ensaio já está arquivado."),
             TipoDialogo::Informacao);
      return;
    }
  } catch (const std::exception& e) {
    falhou(e);
    return;
  }
  if (!ensaio) {
    avisar(this, TITULO_HISTORICO, NAO_ENCONTRADO);
    return;
  }
  const QString pergunta =
      QStringLiteral("Arquivar o ensaio ID %1 — %2?\n\n")
          .arg(*id)
          .arg(texto_seguro(ensaio->numero_amostra)) +
      QStringLiteral(
          "O ensaio NÃO será apagado. Curva, resultados, rastreabilidade e laudos "
          "permanecem preservados.\n\n"
          "Ensaios arquivados deixam de aparecer na visão padrão e não participam de "
          "novos laudos automáticos de grupo.");
  if (!perguntar(this, titulo, pergunta)) return;
  try {
    gh::arquivar_ensaio(*id);
  } catch (const std::exception& e) {
    falhou(e);
    return;
  }
  // The mark is dropped only after archiving succeeded, so a failure leaves the user's marks as
  // they were. The reload then lets the current status filter decide whether the test is still
  // listed.
  ids_marcados_historico_.erase(*id);
  carregar_historico();
  avisar(this, titulo, QStringLiteral("Ensaio arquivado com sucesso."), TipoDialogo::Informacao);
}

void TelaHistorico::restaurar_ensaio_historico() {
  const QString titulo = QStringLiteral("Restaurar ensaio");
  const std::optional<long long> id = obter_id_historico_selecionado();
  if (!id) return;
  try {
    // Checked against the stored state and not the button's, which reflects the moment of
    // selection. Restoring asks for no confirmation and leaves the marks alone.
    if (!gh::esta_arquivado(*id)) {
      avisar(this, titulo, QStringLiteral("Este ensaio já está ativo."), TipoDialogo::Informacao);
      return;
    }
    gh::restaurar_ensaio(*id);
  } catch (const std::exception& e) {
    avisar(this, titulo,
           QStringLiteral("Não foi possível restaurar o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
    return;
  }
  carregar_historico();
  avisar(this, titulo, QStringLiteral("Ensaio restaurado para o histórico ativo."),
         TipoDialogo::Informacao);
}

// Goes through its gates in order: the test exists, no official report blocks it, the user
// confirms, and access is granted. Each gate returns early, so the delete call is reached only
// when all four have passed.
void TelaHistorico::excluir_ensaio_historico() {
  const QString titulo = QStringLiteral("Excluir ensaio");
  const QString titulo_definitivo = QStringLiteral("Excluir ensaio definitivamente");
  const std::optional<long long> id = obter_id_historico_selecionado();
  if (!id) return;
  std::optional<RegistroEnsaio> ensaio;
  std::pair<bool, std::vector<gh::RelatorioVinculado>> permissao;
  try {
    ensaio = banco::buscar_ensaio(*id);
    if (!ensaio) {
      avisar(this, TITULO_HISTORICO, NAO_ENCONTRADO);
      return;
    }
  } catch (const std::exception& e) {
    avisar(this, titulo,
           QStringLiteral("Não foi possível excluir o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
    return;
  }
  try {
    permissao = gh::pode_excluir_definitivamente(*id);
  } catch (const std::exception& e) {
    avisar(this, titulo,
           QStringLiteral("Não foi possível verificar a rastreabilidade documental.\n\nErro: ") +
               erro_de(e),
           TipoDialogo::Erro);
    return;
  }
  if (!permissao.first) {
    // Reports with a blank number are left out of the list. If none has a number the heading is
    // dropped too, but the deletion stays blocked because the decision rests on permissao.first.
    QStringList numeros;
    for (const gh::RelatorioVinculado& r : permissao.second)
      if (!r.numero_relatorio.trimmed().isEmpty()) numeros << r.numero_relatorio.trimmed();
    QString texto = QStringLiteral(
        "Este ensaio já participou de relatório oficial e não pode ser excluído "
        "definitivamente.\n\n");
    if (!numeros.isEmpty()) {
      texto += QStringLiteral("Relatório(s):\n");
      // At most eight numbers are listed to keep the dialog short: with 10 reports, eight lines
      // appear and then "... e mais 2".
      for (qsizetype i = 0; i < std::min<qsizetype>(8, numeros.size()); ++i)
        texto += QStringLiteral("• %1\n").arg(numeros[i]);
      if (numeros.size() > 8) texto += QStringLiteral("• ... e mais %1\n").arg(numeros.size() - 8);
      texto += QLatin1Char('\n');
    }
    texto += QStringLiteral(
        "Para preservar a rastreabilidade documental, você pode ARQUIVAR o "
        "ensaio.");
    avisar(this, QStringLiteral("Exclusão bloqueada"), texto);
    return;
  }
  const QString pergunta = QStringLiteral("Excluir PERMANENTEMENTE o ensaio ID %1 — %2?\n\n")
                               .arg(*id)
                               .arg(texto_seguro(ensaio->numero_amostra)) +
                           QStringLiteral(
                               "Esta ação apaga o ensaio, os pontos da curva e os dados auxiliares "
                               "vinculados.\n\nEsta operação não pode ser desfeita.");
  if (!perguntar(this, titulo_definitivo, pergunta)) return;
  const QString descricao =
      QStringLiteral(
          "A exclusão permanente do ensaio ID %1 exige autorização administrativa. "
          "Informe a senha para continuar.")
          .arg(*id);
  // An empty access hook counts as a refusal, so a program that supplies none cannot delete tests
  // from this screen. This method shows no message of its own on refusal.
  if (!ganchos_.solicitar_acesso || !ganchos_.solicitar_acesso(this, titulo_definitivo, descricao))
    return;
  try {
    gh::excluir_ensaio_definitivamente(*id);
  } catch (const std::exception& e) {
    avisar(this, titulo,
           QStringLiteral("Não foi possível excluir o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
    return;
  }
  // A deleted id must leave the marked set, or it would still be counted and exported.
  ids_marcados_historico_.erase(*id);
  carregar_historico();
  avisar(this, titulo, QStringLiteral("Ensaio excluído definitivamente."), TipoDialogo::Informacao);
}

// Returns the opened window, or nullptr when no row is selected, the read fails or the test no
// longer exists; the user has been told in each case.
DetalhesEnsaio* TelaHistorico::abrir_detalhes_historico() {
  const std::optional<long long> id = obter_id_historico_selecionado();
  if (!id) return nullptr;
  std::optional<DadosDetalhes> dados;
  try {
    dados = ler_detalhes_ensaio(*id);
  } catch (const std::exception& e) {
    avisar(this, TITULO_HISTORICO,
           QStringLiteral("Não foi possível abrir o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
    return nullptr;
  }
  if (!dados) {
    avisar(this, TITULO_HISTORICO, NAO_ENCONTRADO);
    return nullptr;
  }
  auto* janela = new DetalhesEnsaio(this, std::move(*dados));
  janela->abrir();
  return janela;
}

DialogoVerificarLaudo* TelaHistorico::abrir_verificacao_laudo() {
  auto* dialogo = new DialogoVerificarLaudo(this);
  // open() returns at once and the dialog deletes itself when closed, so the returned pointer is
  // valid only until then.
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  dialogo->open();
  return dialogo;
}

DialogoDiarioEnsaios* TelaHistorico::abrir_diario_ensaios() {
  auto* dialogo = new DialogoDiarioEnsaios(this, ganchos_.escolher_arquivo_csv);
  // As with the report check, the caller must not keep the pointer past the dialog's closing.
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  dialogo->open();
  return dialogo;
}

// --- Arrangement -------------------------------------------------------------------------------

void TelaHistorico::layout_historico_responsivo(int largura) {
  // Worked example: at 700 px the screen is narrow, the footer gets 2 columns (700 >= 690),
  // management 3 (700 >= 650) and marking 1 (700 < 720). From 900 px up the values are 5, 3 and 3,
  // and each group sits in one row.
  const bool estreito = largura < LARGURA_ESTREITA;
  const int rodape = estreito ? (largura >= LARGURA_RODAPE_2_COLUNAS ? 2 : 1) : 5;
  const int gerenciamento = estreito ? (largura >= LARGURA_GERENCIAMENTO_3_COLUNAS ? 3 : 1) : 3;
  const int marcacao = estreito ? (largura >= LARGURA_MARCACAO_3_COLUNAS ? 3 : 1) : 3;
  // Resize events come in long runs while a window is dragged; widgets are moved only when a
  // threshold is crossed. arranjado_ forces the first pass, when the stored values describe
  // nothing yet.
  if (arranjado_ && estreito == estreito_ && rodape == colunas_rodape_ &&
      gerenciamento == colunas_gerenciamento_ && marcacao == colunas_marcacao_)
    return;
  if (!arranjado_ || estreito != estreito_) arranjar_filtros(estreito);
  arranjar_rodape(estreito, rodape);
  arranjar_grade(grade_gerenciamento_, botoes_gerenciamento_, estreito, gerenciamento, false);
  arranjar_grade(grade_marcacao_, botoes_marcacao_, estreito, marcacao, true);
  arranjado_ = true;
  estreito_ = estreito;
  colunas_rodape_ = rodape;
  colunas_gerenciamento_ = gerenciamento;
  colunas_marcacao_ = marcacao;
  // The body's height follows the new arrangement now, not at the scroll area's next resize.
  if (QWidget* corpo = area_->widget(); corpo && corpo->layout()) {
    // The layout is recomputed first, then the scroll area is asked to refit. sendEvent delivers
    // at once and does not take ownership, which is why the event can live on the stack; a posted
    // event would need the heap.
    corpo->layout()->activate();
    QEvent pedido(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area_, &pedido);
  }
}

void TelaHistorico::arranjar_filtros(bool estreito) {
  QGridLayout* g = grade_filtros_;
  // removeWidget only takes the items out of the grid; the widgets keep their parent and are
  // placed again below. Without it they would remain in their former cells as well.
  for (QWidget* w : std::initializer_list<QWidget*>{rotulo_busca_, busca_, rotulo_tipo_, tipo_,
                                                    rotulo_status_, status_, limpar_})
    g->removeWidget(w);
  // Stretch belongs to the column, not to the widget, so the previous arrangement's factors must
  // be cleared or they would carry over.
  for (int c = 0; c < 7; ++c) g->setColumnStretch(c, 0);
  // Narrow uses three rows: the search field across three columns, then type and status side by
  // side, then the clear button at the right. Wide puts all seven widgets in one row, where only
  // the search field grows.
  if (estreito) {
    g->addWidget(rotulo_busca_, 0, 0);
    g->addWidget(busca_, 0, 1, 1, 3);
    g->addWidget(rotulo_tipo_, 1, 0);
    g->addWidget(tipo_, 1, 1);
    g->addWidget(rotulo_status_, 1, 2);
    g->addWidget(status_, 1, 3);
    g->addWidget(limpar_, 2, 0, 1, 4, Qt::AlignRight);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
  } else {
    g->addWidget(rotulo_busca_, 0, 0);
    g->addWidget(busca_, 0, 1);
    g->addWidget(rotulo_tipo_, 0, 2);
    g->addWidget(tipo_, 0, 3);
    g->addWidget(rotulo_status_, 0, 4);
    g->addWidget(status_, 0, 5);
    g->addWidget(limpar_, 0, 6);
    g->setColumnStretch(1, 1);
  }
}

void TelaHistorico::arranjar_rodape(bool estreito, int colunas) {
  QGridLayout* g = grade_rodape_;
  g->removeWidget(contagem_);
  for (BotaoArredondado* b : botoes_rodape_) g->removeWidget(b);
  for (int c = 0; c < 6; ++c) g->setColumnStretch(c, 0);
  // In the wide form the count line takes column 0 and all the spare width, which pushes the
  // buttons to the right.
  if (!estreito) {
    g->addWidget(contagem_, 0, 0);
    for (std::size_t i = 0; i < botoes_rodape_.size(); ++i)
      g->addWidget(botoes_rodape_[i], 0, int(i) + 1);
    g->setColumnStretch(0, 1);
    return;
  }
  // The count line fills row 0 and the buttons follow from row 1. With 2 columns, button index 3
  // lands in row 1 + 3 / 2 = 2, column 3 % 2 = 1.
  g->addWidget(contagem_, 0, 0, 1, colunas);
  for (std::size_t i = 0; i < botoes_rodape_.size(); ++i)
    g->addWidget(botoes_rodape_[i], 1 + int(i) / colunas, int(i) % colunas);
  for (int c = 0; c < colunas; ++c) g->setColumnStretch(c, 1);
}

void TelaHistorico::arranjar_grade(QGridLayout* g, const std::vector<BotaoArredondado*>& botoes,
                                   bool estreito, int colunas, bool a_direita) {
  for (BotaoArredondado* b : botoes) g->removeWidget(b);
  for (int c = 0; c < 5; ++c) g->setColumnStretch(c, 0);
  const int n = int(botoes.size());
  if (!estreito) {
    // One row beside a stretch that pushes it to its side.
    const int primeira = a_direita ? 1 : 0;
    // Column 0 is left empty for the stretch when the group sits at the right; otherwise the
    // buttons start at 0 and the stretch comes after the last one.
    for (int i = 0; i < n; ++i) g->addWidget(botoes[std::size_t(i)], 0, primeira + i);
    g->setColumnStretch(a_direita ? 0 : n, 1);
    return;
  }
  // Fills row by row: four buttons in 3 columns give a full first row and the fourth button at row
  // 1, column 0. In the wide form above, colunas plays no part.
  for (int i = 0; i < n; ++i) g->addWidget(botoes[std::size_t(i)], i / colunas, i % colunas);
  for (int c = 0; c < colunas; ++c) g->setColumnStretch(c, 1);
}

void TelaHistorico::ajustar_colunas() {
  // The columns share the room the way their widths ask; a narrow view scrolls sideways.
  int total = 0;
  for (int l : LARGURAS) total += std::max(LARGURA_MINIMA_COLUNA, l);
  const int disponivel = tabela_->viewport()->width();
  int usado = 0;
  for (int c = 0; c < NUMERO_COLUNAS_HISTORICO; ++c) {
    const int base = std::max(LARGURA_MINIMA_COLUNA, LARGURAS[std::size_t(c)]);
    int w = base;
    // Up to the 1062 px total, the base widths are kept. Above it each column is scaled and
    // truncated, and the last takes the remainder so that no gap is left. At 1200 px the first
    // column gets int(45 * 1200 / 1062) = 50, and the last gets 102 where scaling alone would give
    // 96.
    if (disponivel > total) {
      w = c + 1 == NUMERO_COLUNAS_HISTORICO ? disponivel - usado
                                            : int(double(base) * disponivel / total);
    }
    usado += w;
    // Skips columns that already have the right width, sparing the header needless updates during
    // a resize.
    if (tabela_->columnWidth(c) != w) tabela_->setColumnWidth(c, w);
  }
}

void TelaHistorico::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Takes the width from the event and covers the whole screen widget. The table's columns are not
  // handled here; they follow the viewport's own resize in eventFilter.
  layout_historico_responsivo(e->size().width());
  ajustar_topo(e->size().width(), e->size().height());
}

void TelaHistorico::ajustar_topo(int largura, int altura) {
  // A short window gives the table the top bar's room: the bar takes the first density that
  // leaves the body ALTURA_UTIL_CORPO px, or its most compact one.
  int densidade = 0;
  for (; densidade < 3; ++densidade) {
    // The density must be set before measuring, since the bar's height depends on it. For a 600 px
    // window the loop stops at the first density whose bar is at most 180 px high.
    topbar_->definir_densidade(densidade);
    const int topo = topbar_->hasHeightForWidth() ? topbar_->heightForWidth(largura)
                                                  : topbar_->sizeHint().height();
    if (altura - topo >= ALTURA_UTIL_CORPO) break;
  }
  // If densities 0 to 2 all leave too little room, the loop ends with 3, which has not been
  // applied yet. After an early break this merely repeats the current value.
  topbar_->definir_densidade(densidade);
}

bool TelaHistorico::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == busca_ && evento->type() == QEvent::KeyRelease) {
    ao_digitar_busca();
    // The event is only observed; returning false lets the field process the key as usual.
    return false;
  }
  // The search field is watched before the table is created, hence the null test.
  if (tabela_ && alvo == tabela_->viewport()) {
    if (evento->type() == QEvent::Resize) {
      ajustar_colunas();
    } else if (evento->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(evento);
      // The event's position is relative to the viewport, which is what indexAt expects.
      const QModelIndex i = tabela_->indexAt(m->position().toPoint());
      if (m->button() == Qt::LeftButton && i.isValid() && i.column() == COLUNA_MARCAR) {
        // Returning true below keeps the press from the table, so focus and row selection, which
        // it would have handled, are done here. Only a left click on a valid cell of the mark
        // column is taken over; other presses reach the table normally.
        tabela_->setFocus(Qt::MouseFocusReason);
        tabela_->selectionModel()->setCurrentIndex(
            i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        alternar_marcacao_historico(i.row());
        return true;
      }
    }
  }
  return QWidget::eventFilter(alvo, evento);
}

}  // namespace korva
