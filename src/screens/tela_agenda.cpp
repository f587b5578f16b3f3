/*
 * Builds a screen that lists scheduled samples in a table and acts on the selected one. The table
 * model keeps a copy of the last listing, used for display and to find the selected identifier;
 * the actions that need a sample's data read it again from the store by that identifier before
 * deciding. A successful cancel or reactivate and the sample dialog's callback lead back to
 * carregar_agenda_amostras, which replaces the rows and restores the selection. Leaving the
 * screen, preparing a test, making labels and synchronising are handed to the hooks in ganchos_.
 * The constructor creates every widget but leaves the tool and action grids empty; aplicar_layout
 * fills them according to the width, and ajustar_topo then shares out the height.
 */
#include "screens/tela_agenda.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "base/formato.h"
#include "base/paleta.h"
#include "screens/preparo_amostra.h"
#include "screens/secoes_novo_ensaio.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/rotulos.h"

namespace korva {

namespace aa = agenda_amostras;

namespace {

const QString TITULO_AGENDA = QStringLiteral("Agenda de amostras");
const QString TITULO_AMOSTRAS = QStringLiteral("Amostras programadas");
const QString TITULO_CLOUD = QStringLiteral("Amostra do Korva Cloud");

// The title is a plain char pointer so that the table below can be constexpr; headerData turns it
// into a QString.
struct Coluna {
  const char* titulo;
  int largura;
};
// The position in this list is the column number: it must stay in step with the cases of
// texto_celula and with COLUNAS. The widths add up to 1207 px, so a narrower view scrolls
// sideways.
constexpr Coluna DEFINICAO_COLUNAS[ModeloAgenda::COLUNAS] = {
    {"STATUS", 95},   {"ORIGEM", 72},   {"AMOSTRA", 100},      {"TIPO", 115},
    {"CLIENTE", 150}, {"OBRA", 130},    {"LOTE / TRAÇO", 115}, {"Nº DA NF", 100},
    {"MOLDAGEM", 95}, {"PREVISTO", 95}, {"IDADE", 65},         {"MPa ESP.", 75}};
// Limits both the initial widths and what the user can drag a column down to.
constexpr int LARGURA_MINIMA_COLUNA = 55;
// The table's height a short window keeps, at the top bar's expense; the content's margins and
// the spacing between its five rows.
constexpr int ALTURA_TABELA = 150;
// The left and right margins of conteudo_, 32 + 32. Changing those margins without this value
// would make ajustar_topo measure wrapped rows at the wrong width.
constexpr int MARGENS_LATERAIS = 64;
// Below this height the gaps between the rows shrink.
constexpr int ALTURA_BAIXA = 560;
// What the most compact arrangement needs, below the smallest window's 440 px.
constexpr int ALTURA_MINIMA = 410;
constexpr int LARGURA_MINIMA = 380;

// Only an empty text becomes a dash; one made of spaces is returned as it is.
QString ou_traco(const QString& texto) { return texto.isEmpty() ? QStringLiteral("-") : texto; }

// The dash stands for an absent value only: a stored zero is still formatted as a number, with two
// decimals.
QString resistencia_texto(const std::optional<double>& valor) {
  return valor ? formatar_virgula(*valor, 2) : QStringLiteral("-");
}

// Ignores case and surrounding spaces, so " cloud " counts as well. Such samples can be prepared
// here, but not edited, cancelled or reactivated.
bool da_cloud(const aa::ItemAgenda& a) {
  return a.origem.trimmed().toUpper() == QLatin1String("CLOUD");
}

// Compares the display status exactly, unlike the origin test above; a done sample is locked
// against editing and cancelling.
bool realizada(const aa::ItemAgenda& a) {
  return a.status_exibicao == QLatin1String(aa::STATUS_REALIZADO);
}

// The handlers catch std::exception, so the cast is what recovers the schedule's own error and its
// QString message. Other exceptions give their what() text, read as UTF-8.
QString mensagem(const std::exception& e) {
  if (const auto* a = dynamic_cast<const aa::AgendaErro*>(&e)) return a->mensagem();
  return QString::fromUtf8(e.what());
}

void informar(QWidget* pai, const QString& titulo, const QString& texto) {
  avisar(pai, titulo, texto, TipoDialogo::Informacao);
}

}  // namespace

// ---- the table's model ----

void ModeloAgenda::definir_itens(std::vector<aa::ItemAgenda> itens, const QDateTime& agora) {
  // The reset makes the view drop its selection and cached indexes, so a caller that wants the
  // selection back must note the identifier beforehand. Both vectors change inside the reset, so
  // the view never sees them with different lengths.
  beginResetModel();
  itens_ = std::move(itens);
  // One entry per row, invalid by default; ultimo_dia takes a valid entry to mean that the
  // tolerance closes today. With an invalid `agora` they all stay invalid.
  fim_tolerancia_hoje_.assign(itens_.size(), QDateTime());
  if (agora.isValid()) {
    for (std::size_t i = 0; i < itens_.size(); ++i) {
      const auto j = aa::janela_tolerancia(itens_[i]);
      if (j && tolerancia_idade::fecha_hoje(*j, agora)) fim_tolerancia_hoje_[i] = j->fim;
    }
  }
  endResetModel();
}

// Rows out of range, negative ones included, answer false, so data can index fim_tolerancia_hoje_
// once this has returned true.
bool ModeloAgenda::ultimo_dia(int linha) const {
  return linha >= 0 && linha < int(fim_tolerancia_hoje_.size()) &&
         fim_tolerancia_hoje_[std::size_t(linha)].isValid();
}

// A linear search that stops at the first match. The row is good only until the next
// definir_itens.
int ModeloAgenda::linha_de(long long id) const {
  for (std::size_t i = 0; i < itens_.size(); ++i)
    if (itens_[i].id == id) return int(i);
  return -1;
}

// A flat table: a valid parent is a cell, and cells have no children.
int ModeloAgenda::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : int(itens_.size());
}

int ModeloAgenda::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : COLUNAS; }

// Optional texts show a dash when empty, and an empty origin reads "LOCAL". Number, type and dates
// are shown as stored, and an unknown column gives an empty text.
QString ModeloAgenda::texto_celula(const aa::ItemAgenda& a, int coluna) {
  switch (coluna) {
    case 0:
      return a.status_exibicao;
    case 1:
      return a.origem.isEmpty() ? QStringLiteral("LOCAL") : a.origem;
    case 2:
      return a.numero_amostra;
    case 3:
      return a.tipo_amostra;
    case 4:
      return ou_traco(a.cliente);
    case 5:
      return ou_traco(a.obra);
    case 6:
      return ou_traco(a.lote_traco);
    case 7:
      return ou_traco(a.numero_nf);
    case 8:
      return a.data_moldagem;
    case 9:
      return a.data_prevista;
    case 10:
      return QStringLiteral("%1 d").arg(a.idade_programada);
    case 11:
      return resistencia_texto(a.resistencia_especificada);
    default:
      return {};
  }
}

// Expects the stored display status, not the "ÚLTIMO DIA" text that data may show in its place. An
// unlisted status takes the normal text colour.
const char* ModeloAgenda::cor_status(const QString& s) {
  if (s == QLatin1String("HOJE")) return COR_AMARELO;
  if (s == QLatin1String("ATRASADO")) return COR_VERMELHO;
  if (s == QLatin1String(aa::STATUS_REALIZADO)) return COR_VERDE;
  if (s == QLatin1String(aa::STATUS_CANCELADO)) return COR_TEXTO_SECUNDARIO;
  return COR_TEXTO;
}

QVariant ModeloAgenda::data(const QModelIndex& indice, int papel) const {
  if (!indice.isValid() || indice.row() >= int(itens_.size())) return {};
  const aa::ItemAgenda& a = itens_[std::size_t(indice.row())];
  // Worked out once for the row because it changes three roles: the status text, the tooltip and
  // the colour.
  const bool ultimo = ultimo_dia(indice.row());
  switch (papel) {
    case Qt::DisplayRole:
      // Replaces only what is shown. The item keeps its status_exibicao, so code reading itens()
      // still finds the real status, and the tooltip repeats it.
      if (ultimo && indice.column() == 0) return TEXTO_ULTIMO_DIA;
      return texto_celula(a, indice.column());
    case Qt::ToolTipRole:
      if (!ultimo) return {};
      // The three values go through a single arg call, so a percent sign inside one of them is not
      // taken for a placeholder.
      return QStringLiteral("%1 · tolerância da NBR 5739 para %2 até %3")
          .arg(a.status_exibicao, tolerancia_idade::texto_idade_planejada(int(a.idade_programada)),
               fim_tolerancia_hoje_[std::size_t(indice.row())].toString(
                   QStringLiteral("dd/MM/yyyy HH:mm")));
    case Qt::TextAlignmentRole:
      return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
      // The role is answered without looking at the column, so the whole row takes the colour.
      return QBrush(QColor(ultimo ? COR_LARANJA : cor_status(a.status_exibicao)));
    default:
      return {};
  }
}

QVariant ModeloAgenda::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  if (orientacao != Qt::Horizontal || secao < 0 || secao >= COLUNAS) return {};
  // The titles hold accented letters, hence the explicit UTF-8 decoding.
  if (papel == Qt::DisplayRole) return QString::fromUtf8(DEFINICAO_COLUNAS[secao].titulo);
  if (papel == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

// ---- preparing a test ----

std::optional<aa::ItemAgenda> amostra_para_preparar(QWidget* pai, long long id) {
  std::optional<aa::ItemAgenda> a;
  try {
    // Reads the store now, since the sample may have changed after the table was loaded.
    a = aa::buscar_amostra(id);
  } catch (const std::exception& e) {
    avisar(pai, TITULO_AGENDA, mensagem(e), TipoDialogo::Erro);
    return std::nullopt;
  }
  // The optional is passed even when it is empty, so a missing sample is judged together with the
  // other refusals. Each refusal says whether it is shown as information or as a warning.
  if (const auto recusa = recusa_preparo(a)) {
    avisar(pai, TITULO_AGENDA, recusa->mensagem,
           recusa->informacao ? TipoDialogo::Informacao : TipoDialogo::Aviso);
    return std::nullopt;
  }
  return a;
}

// ---- the screen ----

TelaAgenda::TelaAgenda(QWidget* parent, GanchosAgenda ganchos)
    : QWidget(parent), ganchos_(std::move(ganchos)) {
  preencher_fundo(this, COR_FUNDO);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  // Takes the hooks from the member: the constructor's parameter has already been moved from.
  topbar_ = criar_topbar(
      this, TITULO_AMOSTRAS,
      QStringLiteral("Cadastre rompimentos futuros e carregue a amostra no ensaio quando chegar "
                     "a data."),
      false, ganchos_.abrir_inicio, ganchos_.registrar_status);
  v->addWidget(topbar_);
  auto* conteudo = conteudo_ = new QVBoxLayout;
  conteudo->setContentsMargins(32, 0, 32, 16);
  conteudo->setSpacing(10);
  v->addLayout(conteudo, 1);

  auto* ferramentas = ferramentas_ = new QWidget(this);
  grade_ferramentas_ = new QGridLayout(ferramentas);
  grade_ferramentas_->setContentsMargins(0, 0, 0, 0);
  grade_ferramentas_->setHorizontalSpacing(10);
  grade_ferramentas_->setVerticalSpacing(8);
  inicio_ = botao_korva(
      ferramentas, QStringLiteral("← INÍCIO"),
      [this] {
        if (ganchos_.abrir_inicio) ganchos_.abrir_inicio();
      },
      false, 12);
  busca_ = formulario::entrada(ferramentas, 24);
  // Lets eventFilter see the keys typed in the search field.
  busca_->installEventFilter(this);
  filtro_ = new QComboBox(ferramentas);
  filtro_->setEditable(false);
  filtro_->setFont(formulario::fonte(10));
  filtro_->addItems(FILTROS);
  // Set before the signal is connected. Otherwise this change would start a load while contagem_,
  // modelo_ and tabela_ are still null. The constructor itself loads no rows.
  filtro_->setCurrentText(QStringLiteral("Pendentes"));
  filtro_->setMinimumContentsLength(11);
  connect(filtro_, &QComboBox::currentIndexChanged, this, [this] { carregar_agenda_amostras(); });
  nova_ = botao_korva(
      ferramentas, QStringLiteral("+ PROGRAMAR AMOSTRA"), [this] { abrir_dialogo_nova(); }, true,
      20);
  conteudo->addWidget(ferramentas);

  contagem_ = rotulo_quebravel(this, fonte(8, true), COR_TEXTO_SECUNDARIO);
  conteudo->addWidget(contagem_);

  QFrame* card = criar_card(this);
  // Relies on criar_card giving the card a QGridLayout; the table is placed in it further down.
  auto* grade_card = qobject_cast<QGridLayout*>(card->layout());
  modelo_ = new ModeloAgenda(this);
  tabela_ = new QTableView(card);
  tabela_->setModel(modelo_);
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setShowGrid(false);
  tabela_->setWordWrap(false);
  tabela_->setFrameShape(QFrame::NoFrame);
  // The view takes ownership of both scroll bars.
  tabela_->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  tabela_->setHorizontalScrollBar(new BarraRolagemArredondada(Qt::Horizontal));
  tabela_->verticalHeader()->hide();
  // The heading and two rows: what the smallest window has room for.
  tabela_->setMinimumHeight(64);
  // Fixed sizes: nothing is measured per row, so a reload costs the same for any number of rows.
  tabela_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* cabecalho = tabela_->horizontalHeader();
  cabecalho->setMinimumSectionSize(LARGURA_MINIMA_COLUNA);
  cabecalho->setSectionResizeMode(QHeaderView::Interactive);
  cabecalho->setDefaultAlignment(Qt::AlignCenter);
  cabecalho->setHighlightSections(false);
  for (int c = 0; c < ModeloAgenda::COLUNAS; ++c)
    cabecalho->resizeSection(c, std::max(LARGURA_MINIMA_COLUNA, DEFINICAO_COLUNAS[c].largura));
  cabecalho->setStretchLastSection(false);
  // Same path as the PREPARAR ENSAIO button: it acts on the selected row, not on the index the
  // signal carries.
  connect(tabela_, &QTableView::doubleClicked, this, [this] { preparar_selecionada(); });
  grade_card->setContentsMargins(1, 1, 1, 1);
  grade_card->addWidget(tabela_, 0, 0);
  conteudo->addWidget(card, 1);

  // The buttons are created here as children of this widget without a place in the grid;
  // posicionar gives them one for each arrangement.
  auto* acoes = acoes_ = new QWidget(this);
  grade_acoes_ = new QGridLayout(acoes);
  grade_acoes_->setContentsMargins(0, 0, 0, 0);
  grade_acoes_->setHorizontalSpacing(10);
  grade_acoes_->setVerticalSpacing(8);
  detalhes_ = botao_korva(
      acoes, QStringLiteral("DETALHES"), [this] { detalhes_selecionada(); }, false, 11);
  etiqueta_ = botao_korva(
      acoes, QStringLiteral("ETIQUETA QR"), [this] { etiqueta_selecionada(); }, false, 13);
  editar_ = botao_korva(
      acoes, QStringLiteral("EDITAR"), [this] { editar_selecionada(); }, false, 10);
  cancelar_ = botao_korva(
      acoes, QStringLiteral("CANCELAR / REATIVAR"), [this] { cancelar_reativar_selecionada(); },
      false, 20);
  sincronizar_ = botao_korva(
      acoes, QStringLiteral("SINCRONIZAR CLOUD"), [this] { sincronizar(); }, false, 19);
  preparar_ = botao_korva(
      acoes, QStringLiteral("PREPARAR ENSAIO  →"), [this] { preparar_selecionada(); }, true, 20);
  conteudo->addWidget(acoes);

  cloud_ = rotulo_quebravel(this, fonte(8), COR_TEXTO_SECUNDARIO);
  cloud_->setText(
      QStringLiteral("Amostras cadastradas no portal aparecem aqui após a sincronização."));
  cloud_->setObjectName(QStringLiteral("label_agenda_cloud"));
  conteudo->addWidget(cloud_);

  // The rows' minimum depends on the arrangement and the top bar's density, which are chosen from
  // the size the screen gets: a minimum taken from the layout of the wide arrangement would keep
  // the window from getting narrower (or shorter) than that arrangement.
  setMinimumSize(LARGURA_MINIMA, ALTURA_MINIMA);
  // modo_ is still empty, so this first call always places the widgets. It has to come after all
  // of them exist, because it also measures the rows and the top bar.
  aplicar_layout(width());
  // Once the window has its first size.
  QTimer::singleShot(150, this, [this] { aplicar_layout(width()); });
}

void TelaAgenda::carregar_agenda_amostras() {
  // Read before the model is reset, which clears the selection.
  const std::optional<long long> antes = selecionada();
  // An empty combo text falls back to the unfiltered listing.
  const QString filtro =
      filtro_->currentText().isEmpty() ? QStringLiteral("Todos") : filtro_->currentText();
  aa::ListaAgenda lista;
  try {
    lista = aa::listar_com_resumo(filtro, busca_->text().trimmed());
  } catch (const std::exception& e) {
    // Empties the table so that rows of an earlier filter or search are not taken for the result
    // of this one.
    modelo_->limpar();
    avisar(this, TITULO_AGENDA,
           QStringLiteral("Não foi possível carregar a agenda.\n\nErro: %1").arg(mensagem(e)),
           TipoDialogo::Erro);
    return;
  }
  // Counted before the vector is moved into the model on the next line; the summary in `lista` is
  // not moved and stays usable.
  const int n = int(lista.itens.size());
  modelo_->definir_itens(std::move(lista.itens), aa::agora());
  // Restored by identifier, since the row may have changed. If the sample is no longer in the
  // listing, nothing is selected.
  if (antes) selecionar(*antes);
  contagem_->setText(
      QStringLiteral("%1 registro(s) exibido(s)  ·  Hoje: %2  ·  Atrasadas: %3  ·  Pendentes: %4")
          .arg(n)
          .arg(lista.resumo.hoje)
          .arg(lista.resumo.atrasados)
          .arg(lista.resumo.pendentes));
  if (ganchos_.atualizar_resumo_home) ganchos_.atualizar_resumo_home();
}

// Translates the selected row into an identifier, which stays meaningful after a reload while a
// row number does not.
std::optional<long long> TelaAgenda::selecionada() const {
  const QModelIndexList linhas = tabela_->selectionModel()->selectedRows();
  if (linhas.isEmpty()) return std::nullopt;
  const int r = linhas.first().row();
  if (r < 0 || r >= int(modelo_->itens().size())) return std::nullopt;
  return modelo_->itens()[std::size_t(r)].id;
}

bool TelaAgenda::selecionar(long long id) {
  const int r = modelo_->linha_de(id);
  if (r < 0) return false;
  tabela_->selectRow(r);
  return true;
}

// The gate of the actions on a sample: an empty result means that the user has already been told,
// so callers just return.
std::optional<long long> TelaAgenda::exigir_selecao() {
  const auto id = selecionada();
  if (!id) avisar(this, TITULO_AGENDA, QStringLiteral("Selecione uma amostra na agenda."));
  return id;
}

// Without a sample the dialog opens for a new one. An earlier dialog is closed first, so that
// dialogo_ refers to the latest.
void TelaAgenda::abrir_dialogo(std::optional<aa::ItemAgenda> amostra) {
  if (dialogo_) dialogo_->close();
  // The callback ignores the identifier it receives and reloads everything, which also refreshes
  // the counts and the home summary.
  auto* d = new DialogoAmostra(this, std::move(amostra), ganchos_.gerar_etiqueta,
                               [this](long long) { carregar_agenda_amostras(); });
  // The dialog deletes itself on closing; dialogo_ is a QPointer and then turns null by itself.
  d->setAttribute(Qt::WA_DeleteOnClose);
  // Modal without a nested event loop: the screen goes on once it is shown.
  d->setWindowModality(Qt::ApplicationModal);
  dialogo_ = d;
  d->show();
}

void TelaAgenda::abrir_dialogo_nova() { abrir_dialogo(std::nullopt); }

// Shows its own message in each of its three empty cases, so callers must not add another.
std::optional<aa::ItemAgenda> TelaAgenda::ler_selecionada(const QString& titulo) {
  const auto id = exigir_selecao();
  if (!id) return std::nullopt;
  std::optional<aa::ItemAgenda> a;
  try {
    a = aa::buscar_amostra(*id);
  } catch (const std::exception& e) {
    avisar(this, titulo, mensagem(e), TipoDialogo::Erro);
    return std::nullopt;
  }
  if (!a) avisar(this, titulo, QStringLiteral("Amostra programada não encontrada."));
  return a;
}

void TelaAgenda::editar_selecionada() {
  std::optional<aa::ItemAgenda> a = ler_selecionada(TITULO_AMOSTRAS);
  if (!a) return;
  // Tested before the origin: a cloud sample already done gets the traceability message instead of
  // being sent to the portal.
  if (realizada(*a)) {
    informar(this, TITULO_AMOSTRAS,
             QStringLiteral(
                 "Amostras já realizadas ficam bloqueadas para preservar a rastreabilidade."));
    return;
  }
  if (da_cloud(*a)) {
    informar(this, TITULO_CLOUD,
             QStringLiteral("Esta amostra foi cadastrada no portal e deve ser editada por lá. No "
                            "Desktop ela permanece disponível para preparar e executar o "
                            "ensaio."));
    return;
  }
  abrir_dialogo(std::move(a));
}

// Read-only, so samples that are done, cancelled or from the cloud are shown too.
void TelaAgenda::detalhes_selecionada() {
  std::optional<aa::ItemAgenda> a = ler_selecionada(TITULO_AGENDA);
  if (!a) return;
  const QStringList linhas = {
      QStringLiteral("Status: %1").arg(a->status_exibicao),
      QStringLiteral("Amostra: %1").arg(a->numero_amostra),
      QStringLiteral("Tipo: %1").arg(a->tipo_amostra),
      QStringLiteral("Cliente: %1").arg(ou_traco(a->cliente)),
      QStringLiteral("Obra: %1").arg(ou_traco(a->obra)),
      QStringLiteral("Lote / Traço: %1").arg(ou_traco(a->lote_traco)),
      QStringLiteral("Nº da NF: %1").arg(ou_traco(a->numero_nf)),
      QStringLiteral("Moldagem / fabricação: %1").arg(a->data_moldagem),
      QStringLiteral("Rompimento previsto: %1").arg(a->data_prevista),
      QStringLiteral("Idade programada: %1 dias").arg(a->idade_programada),
      QStringLiteral("Resistência especificada: %1")
          .arg(a->resistencia_especificada
                   ? formatar_virgula(*a->resistencia_especificada, 2) + QStringLiteral(" MPa")
                   : QStringLiteral("-")),
      QStringLiteral("Vínculo: %1")
          .arg(a->ensaio_id ? QStringLiteral("Ensaio #%1").arg(*a->ensaio_id)
                            : QStringLiteral("-")),
      QStringLiteral("Observações: %1").arg(ou_traco(a->observacoes))};
  informar(this, QStringLiteral("Detalhes da amostra programada"), linhas.join('\n'));
}

void TelaAgenda::cancelar_reativar_selecionada() {
  const auto id = exigir_selecao();
  if (!id) return;
  // A single try covers the reading and the change, so a failure in either shows the error and
  // skips the reload.
  try {
    const auto a = aa::buscar_amostra(*id);
    if (!a) {
      avisar(this, TITULO_AGENDA, QStringLiteral("Amostra programada não encontrada."));
      return;
    }
    if (realizada(*a)) {
      informar(this, TITULO_AGENDA,
               QStringLiteral(
                   "Amostras realizadas permanecem bloqueadas para preservar a rastreabilidade."));
      return;
    }
    if (da_cloud(*a)) {
      informar(this, TITULO_CLOUD,
               QStringLiteral("Cancele ou reative esta programação pelo portal. Depois, clique em "
                              "Sincronizar Cloud para atualizar o Desktop."));
      return;
    }
    // The direction comes from the status just read, not from the one in the table. Reactivating
    // is done at once; cancelling asks first, and a refusal leaves without a reload.
    if (a->status_exibicao == QLatin1String(aa::STATUS_CANCELADO)) {
      aa::reativar_amostra(*id);
    } else {
      if (!perguntar(
              this, QStringLiteral("Cancelar programação"),
              QStringLiteral("Cancelar a programação da amostra %1?").arg(a->numero_amostra)))
        return;
      aa::cancelar_amostra(*id);
    }
  } catch (const std::exception& e) {
    avisar(this, TITULO_AGENDA, mensagem(e), TipoDialogo::Erro);
    return;
  }
  carregar_agenda_amostras();
}

void TelaAgenda::etiqueta_selecionada() {
  const auto id = exigir_selecao();
  if (!id) return;
  const QString titulo = QStringLiteral("Etiqueta");
  // Keeps its %1 open: it is filled here when the reading fails, and otherwise passed on unfilled
  // to abrir_etiqueta_amostra.
  const QString falha = QStringLiteral("Não foi possível gerar a etiqueta.\n\nErro: %1");
  std::optional<aa::ItemAgenda> a;
  try {
    a = aa::buscar_amostra(*id);
  } catch (const std::exception& e) {
    avisar(this, titulo, falha.arg(mensagem(e)), TipoDialogo::Erro);
    return;
  }
  if (!a) {
    avisar(this, titulo, QStringLiteral("Amostra programada não encontrada."));
    return;
  }
  abrir_etiqueta_amostra(this, ganchos_.gerar_etiqueta, *a, falha);
}

// Needs no selection. It does not reload the table itself; it only starts the hook.
void TelaAgenda::sincronizar() {
  if (!ganchos_.sincronizar_cloud) {
    informar(this, TITULO_AGENDA,
             QStringLiteral("A sincronização com o Korva Cloud estará disponível em uma próxima "
                            "versão do KDX Korva."));
    return;
  }
  ganchos_.sincronizar_cloud();
}

// The selection is checked first, so the warning appears even without a hook. False covers no
// selection, no hook and a preparation the hook reports as not done.
bool TelaAgenda::preparar_selecionada() {
  const auto id = exigir_selecao();
  if (!id || !ganchos_.preparar_ensaio) return false;
  return ganchos_.preparar_ensaio(*id);
}

// ---- arrangement ----

bool TelaAgenda::eventFilter(QObject* alvo, QEvent* evento) {
  // On key release the field already holds the new text, which the key press put there. The event
  // is only observed, and goes on to its normal handling.
  if (alvo == busca_ && evento->type() == QEvent::KeyRelease) carregar_agenda_amostras();
  return QWidget::eventFilter(alvo, evento);
}

// The mode is settled first, because the height calculation must measure the rows as they are now
// arranged. The second call is needed even when the mode stays the same, since the height may have
// changed alone.
void TelaAgenda::resizeEvent(QResizeEvent* evento) {
  QWidget::resizeEvent(evento);
  aplicar_layout(evento->size().width());
  ajustar_topo(evento->size().width(), evento->size().height());
}

void TelaAgenda::ajustar_topo(int largura, int altura) {
  // A short window tightens the gaps and gives the table the top bar's room: the bar takes the
  // first density that leaves the table ALTURA_TABELA px, or its most compact one.
  const bool baixa = altura < ALTURA_BAIXA;
  const int espaco = baixa ? 4 : 10;
  conteudo_->setSpacing(espaco);
  conteudo_->setContentsMargins(32, 0, 32, baixa ? 6 : 16);
  grade_ferramentas_->setVerticalSpacing(baixa ? 4 : 8);
  grade_acoes_->setVerticalSpacing(baixa ? 4 : 8);
  // The width the rows really get, kept at 1 or more for very small sizes.
  const int util = std::max(1, largura - MARGENS_LATERAIS);
  auto alto = [util](QWidget* w) {
    // Applies pending layout changes first; after posicionar the size hint could still be that of
    // the previous arrangement.
    if (w->layout()) w->layout()->activate();
    return w->hasHeightForWidth() ? w->heightForWidth(util) : w->sizeHint().height();
  };
  // What is left for the top bar and the table after the bottom margin, the four gaps between the
  // five rows and the four other rows. At a height of 500 the margin is 6 and the gaps 16; if
  // those rows take 200, 278 px remain, so a bar of up to 128 px leaves the table its 150.
  const int resto = altura - (baixa ? 6 : 16) - 4 * espaco - alto(ferramentas_) - alto(contagem_) -
                    alto(acoes_) - alto(cloud_);
  int densidade = 0;
  // Densities 0 to 2 are measured in turn. If none fits, the loop ends at 3, which is accepted
  // without measuring.
  for (; densidade < 3; ++densidade) {
    topbar_->definir_densidade(densidade);
    // The bar arranges itself by its own width, which the layout gives it only later.
    topbar_->aplicar_largura(largura);
    const int topo = topbar_->hasHeightForWidth() ? topbar_->heightForWidth(largura)
                                                  : topbar_->sizeHint().height();
    if (resto - topo >= ALTURA_TABELA) break;
  }
  // Needed when the loop ran out: the bar is then still at density 2, and this puts it at 3.
  topbar_->definir_densidade(densidade);
  topbar_->aplicar_largura(largura);
}

// The limits belong to the wider mode: 699 px is "estreito", 700 and 979 are "medio", 980 is
// "largo". Widgets are moved only when the mode changes, so dragging the window within one range
// does not rebuild the grids.
void TelaAgenda::aplicar_layout(int largura) {
  const QString modo = largura < LARGURA_ESTREITO ? QStringLiteral("estreito")
                       : largura < LARGURA_MEDIO  ? QStringLiteral("medio")
                                                  : QStringLiteral("largo");
  if (modo == modo_) return;
  modo_ = modo;
  posicionar(modo);
  ajustar_topo(largura, height());
}

void TelaAgenda::posicionar(const QString& modo) {
  // Deleting the item taken from a grid removes only its place; the button or field stays alive as
  // a child of its container and is added again below.
  auto esvaziar = [](QGridLayout* g) {
    while (g->count() > 0) delete g->takeAt(0);
    // A grid keeps its columns and their stretch after being emptied. Without this, the stretch
    // "estreito" puts on column 0 would still widen the INÍCIO button in "largo".
    for (int c = 0; c < g->columnCount(); ++c) g->setColumnStretch(c, 0);
  };
  QGridLayout* f = grade_ferramentas_;
  QGridLayout* a = grade_acoes_;
  esvaziar(f);
  esvaziar(a);
  if (modo == QLatin1String("estreito")) {
    f->addWidget(inicio_, 0, 0);
    f->addWidget(nova_, 0, 1);
    f->addWidget(busca_, 1, 0, 1, 2);
    f->addWidget(filtro_, 2, 0, 1, 2);
    f->setColumnStretch(0, 1);
    f->setColumnStretch(1, 1);
    a->addWidget(preparar_, 0, 0, 1, 2);
    a->addWidget(detalhes_, 1, 0);
    a->addWidget(etiqueta_, 1, 1);
    a->addWidget(editar_, 2, 0);
    a->addWidget(cancelar_, 2, 1);
    a->addWidget(sincronizar_, 3, 0, 1, 2);
    a->setColumnStretch(0, 1);
    a->setColumnStretch(1, 1);
  } else if (modo == QLatin1String("medio")) {
    f->addWidget(inicio_, 0, 0);
    // The stretching middle column keeps INÍCIO on the left and the new-sample button on the
    // right; the search field spans the first two columns below, with the filter under the button.
    f->setColumnStretch(1, 1);
    f->addWidget(nova_, 0, 2);
    f->addWidget(busca_, 1, 0, 1, 2);
    f->addWidget(filtro_, 1, 2);
    a->addWidget(detalhes_, 0, 0);
    a->addWidget(etiqueta_, 0, 1);
    a->addWidget(editar_, 1, 0);
    a->addWidget(cancelar_, 1, 1);
    a->addWidget(preparar_, 2, 0);
    a->addWidget(sincronizar_, 2, 1);
    a->setColumnStretch(0, 1);
    a->setColumnStretch(1, 1);
  } else {
    f->addWidget(inicio_, 0, 0);
    f->addWidget(busca_, 0, 1);
    f->setColumnStretch(1, 1);
    f->addWidget(filtro_, 0, 2);
    f->addWidget(nova_, 0, 3);
    // Column 0 stays empty and takes the spare width, pushing the six buttons, in columns 1 to 6,
    // to the right.
    a->setColumnStretch(0, 1);
    int c = 1;
    for (BotaoArredondado* b : {detalhes_, etiqueta_, editar_, cancelar_, sincronizar_, preparar_})
      a->addWidget(b, 0, c++);
  }
}

}  // namespace korva
