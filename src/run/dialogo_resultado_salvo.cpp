/*
 * Builds the modal window that follows a saved test and turns one click, key or list row into an
 * EscolhaResultado. The three footer, close and list answers meet in responder(), which records
 * the first one, stops the timer and ends the modal loop; the document and sync buttons run
 * callbacks and leave the window open. The schedule list is filled in the constructor and then
 * refreshed by a timer, which compares a mark of the schedule before paying for a read. Failures
 * in the callbacks that read the list or run an action become console lines, so the window stays
 * usable without a schedule. Resizing restacks the button pairs and limits the width of the
 * wrapped labels.
 */
#include "run/dialogo_resultado_salvo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "base/paleta.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/geometria_janela.h"
#include "widgets/rotulos.h"

namespace korva {

namespace {

const char* const COR_TEXTO_FAIXA = "#080A0C";
const char* const COR_BOTAO_DOCUMENTO = "#25303B";
// atualizar_lista compares this text with the row on screen too, so an empty schedule that stays
// empty causes no rebuild.
const QString TEXTO_LISTA_VAZIA =
    QStringLiteral("Nenhum ensaio de hoje ou atrasado aguardando execução.");
// Where a row keeps its sample's identifier; the empty-list row has none.
constexpr int PAPEL_ID = Qt::UserRole + 1;

// A function-local static is built on first use, so a presenter can be set from another file's
// static initialisation without depending on its order. Empty means the real dialog.
ApresentadorResultado& apresentador() {
  static ApresentadorResultado a;
  return a;
}

// The result is trimmed as well as defaulted: "  Ana " gives "Ana", and a value of blanks gives
// the substitute.
QString ou(const QString& valor, const QString& substituto) {
  const QString t = valor.trimmed();
  return t.isEmpty() ? substituto : t;
}

// The schedule is an optional service: whatever goes wrong reading it, the list is just empty
// (none here, so the next refresh tries again).
std::optional<std::vector<AmostraAgendaResumo>> ler_agenda(const ConfigDialogoResultado& config) {
  // A missing callback counts as a good read of an empty schedule, unlike the nullopt below:
  // atualizar_lista then keeps the mark, and an unmoved schedule is not read again.
  if (!config.listar_amostras) return std::vector<AmostraAgendaResumo>{};
  try {
    auto amostras = config.listar_amostras();
    if (amostras) return filtrar_amostras_executaveis(*amostras);
  } catch (const std::exception& e) {
    std::printf("Aviso: não foi possível ler a agenda de amostras: %s\n", e.what());
  } catch (...) {
    std::printf("Aviso: não foi possível ler a agenda de amostras.\n");
  }
  // A callback that returned nullopt and both exceptions end here; the flush makes the line appear
  // at once even when the output is buffered.
  std::fflush(stdout);
  return std::nullopt;
}

// Runs a button's callback and keeps its exceptions here, because Qt does not support exceptions
// that leave a handler and cross its event loop. An empty callback makes the click do nothing.
void executar_acao(const std::function<void()>& acao, const char* nome) {
  if (!acao) return;
  try {
    acao();
  } catch (const std::exception& e) {
    std::printf("Aviso: falha em %s: %s\n", nome, e.what());
    std::fflush(stdout);
  } catch (...) {
    std::printf("Aviso: falha em %s.\n", nome);
    std::fflush(stdout);
  }
}

// %1 and %2 are used twice, so the list and its items share a background and a selected row keeps
// the normal text colour. The hover rule excludes the selected row, which would otherwise lose its
// highlight under the pointer.
QString estilo_lista() {
  return QStringLiteral(
             "QListWidget { background-color: %1; color: %2; border: 1px solid %3;"
             " font: 9pt \"Arial\"; outline: 0; }"
             // Without a background of its own the item is drawn by the base style, which
             // ignores the padding.
             "QListWidget::item { padding: 4px 8px; border: none; background-color: %1; }"
             "QListWidget::item:selected { background-color: %4; color: %2; }"
             "QListWidget::item:hover:!selected { background-color: %5; }"
             "QListWidget:focus { border-color: %6; }")
      .arg(COR_INPUT, COR_TEXTO, COR_INPUT_BORDA, COR_LINHA_SELECIONADA, COR_CARD_2, COR_AMARELO);
}

// The list asks for exactly `linhas` rows of height.
class ListaAmostras : public QListWidget {
 public:
  ListaAmostras(QWidget* pai, int linhas) : QListWidget(pai), linhas_(linhas) {}
  QSize sizeHint() const override { return {QListWidget::sizeHint().width(), altura()}; }
  // Same height as sizeHint, so the layout cannot squeeze the list below its rows; on a short
  // screen the surrounding area scrolls instead.
  QSize minimumSizeHint() const override { return {120, altura()}; }
  // Row 0 stands for the others because the items have uniform sizes. With rows of 25 px, a frame
  // of 1 px and 5 rows the height is 25 * 5 + 2 = 127. Before the first fill there is no row to
  // measure, so the font height plus 8 is used, matching the 4 px of padding above and below an
  // item.
  int altura() const {
    const int linha =
        count() > 0 ? std::max(sizeHintForRow(0), 1) : QFontMetrics(font()).height() + 8;
    return linha * linhas_ + 2 * frameWidth();
  }

 private:
  int linhas_;
};

}  // namespace

// An item with status "atrasado", no number, client " Ana " and no site reads "ATRASADO  ·  SEM
// NÚMERO  ·  Ana  ·  Obra não informada". The four values go into one arg() call, which replaces
// in a single pass, so a "%1" typed in a client's name stays as it is.
QString texto_linha_amostra(const AmostraAgendaResumo& a) {
  const QString status = ou(a.status_exibicao, QStringLiteral("HOJE")).toUpper();
  return QStringLiteral("%1  ·  %2  ·  %3  ·  %4")
      .arg(status, ou(a.numero_amostra, QStringLiteral("SEM NÚMERO")),
           ou(a.cliente, QStringLiteral("Cliente não informado")),
           ou(a.obra, QStringLiteral("Obra não informada")));
}

std::vector<AmostraAgendaResumo> filtrar_amostras_executaveis(
    const std::vector<AmostraAgendaResumo>& amostras) {
  std::vector<AmostraAgendaResumo> r;
  for (const auto& a : amostras) {
    // A sample without a status is one of today's, as its row shows it.
    const QString s = ou(a.status_exibicao, QStringLiteral("HOJE")).toUpper();
    // The status was trimmed and upper-cased above, so " atrasado " passes; a status other than
    // these two drops the sample.
    if (s == QStringLiteral("HOJE") || s == QStringLiteral("ATRASADO")) r.push_back(a);
  }
  return r;
}

std::optional<std::vector<AmostraAgendaResumo>> ler_amostras_agenda() {
  try {
    std::vector<AmostraAgendaResumo> r;
    // The initialiser follows the field order of AmostraAgendaResumo. The last four fields are all
    // QString, so swapping two of them would still compile and show values in the wrong place.
    for (const agenda_amostras::ItemAgenda& a : agenda_amostras::listar_amostras())
      r.push_back({a.id, a.status_exibicao, a.numero_amostra, a.cliente, a.obra});
    return r;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Aviso: não foi possível ler a agenda de amostras: %s\n", e.what());
    return std::nullopt;
  }
}

DialogoResultadoSalvo::DialogoResultadoSalvo(QWidget* pai, ConfigDialogoResultado config)
    : QDialog(pai), config_(std::move(config)) {
  setWindowTitle(QStringLiteral("KDX Korva · Resultado salvo"));
  setModal(true);
  setSizeGripEnabled(false);
  preencher_fundo(this, COR_FUNDO);

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  // The yellow band.
  auto* faixa = new QWidget(this);
  preencher_fundo(faixa, COR_AMARELO);
  faixa->setFixedHeight(64);
  auto* hf = new QHBoxLayout(faixa);
  hf->setContentsMargins(22, 0, 12, 0);
  hf->setSpacing(10);
  titulo_faixa_ = rotulo(faixa, QStringLiteral("✓  RESULTADO SALVO COM SUCESSO"), fonte(17, true),
                         COR_TEXTO_FAIXA);
  hf->addWidget(titulo_faixa_, 1, Qt::AlignVCenter);
  fechar_ = new BotaoArredondado(QStringLiteral("×"), faixa, [this] { responder("fechar"); });
  fechar_->setFont(fonte(16, true));
  fechar_->setBg(QColor(COR_AMARELO));
  fechar_->setFg(QColor(COR_TEXTO_FAIXA));
  fechar_->setActiveBackground(QColor(COR_AMARELO_HOVER));
  fechar_->setPadx(8);
  fechar_->setPady(2);
  fechar_->setFixedSize(44, 40);
  fechar_->setFocusPolicy(Qt::StrongFocus);
  fechar_->setAccessibleName(QStringLiteral("Fechar"));
  fechar_->setToolTip(QStringLiteral("Fechar"));
  hf->addWidget(fechar_, 0, Qt::AlignVCenter);
  raiz->addWidget(faixa);

  // The scrolling content.
  area_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  area_->setFocusPolicy(Qt::NoFocus);
  // On a short screen the content scrolls; the band and the footer keep their size.
  area_->setMinimumHeight(60);
  // The styling needs the program's own bar class; with another kind of bar the cast gives null
  // and the area simply keeps its look.
  if (auto* barra = qobject_cast<BarraRolagemArredondada*>(area_->verticalScrollBar())) {
    barra->setEspessura(12);
    barra->setCorFundo(QColor(COR_FUNDO));
    barra->setCorTrilho(QColor(COR_CARD));
    barra->setCorPolegar(QColor(COR_BORDA));
    barra->setCorAtiva(QColor(COR_AMARELO));
  }
  // The filter sees the viewport's wheel events before the area handles them, and its resizes,
  // which is when the label widths must be recomputed.
  area_->viewport()->installEventFilter(this);
  // Has no parent until setWidget() below, which hands it to the scroll area.
  conteudo_ = new QWidget;
  conteudo_->setMinimumWidth(280);
  auto* v = new QVBoxLayout(conteudo_);
  v->setContentsMargins(22, 20, 22, 20);
  v->setSpacing(8);

  QLabel* pergunta =
      rotulo(conteudo_, QStringLiteral("QUAL SERÁ O PRÓXIMO ENSAIO?"), fonte(15, true), COR_TEXTO);
  pergunta->setWordWrap(true);
  v->addWidget(pergunta);
  explicacao_ = rotulo_quebravel(conteudo_, fonte(10), COR_AMARELO);
  explicacao_->setText(
      QStringLiteral("Deseja preparar outro ensaio com os mesmos dados?\nA identificação da "
                     "amostra será incrementada automaticamente."));
  v->addWidget(explicacao_);
  v->addSpacing(4);

  // The summary.
  QFrame* card_resumo = criar_card(conteudo_);
  // The cast is unchecked: it relies on criar_card giving the card a QGridLayout. The schedule
  // card below does the same.
  auto* g_resumo = static_cast<QGridLayout*>(card_resumo->layout());
  g_resumo->setContentsMargins(16, 12, 16, 12);
  resumo_ = rotulo_quebravel(card_resumo, fonte(9), COR_TEXTO_SECUNDARIO);
  resumo_->setTextFormat(Qt::PlainText);  // the summary quotes names the operator typed
  resumo_->setText(config_.resumo);
  resumo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  g_resumo->addWidget(resumo_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  v->addWidget(card_resumo);
  v->addSpacing(10);

  // The schedule.
  v->addWidget(rotulo(conteudo_, QStringLiteral("SELECIONAR ENSAIO DA AGENDA"), fonte(8, true),
                      COR_AMARELO));
  dica_agenda_ = rotulo_quebravel(conteudo_, fonte(8), COR_TEXTO_SECUNDARIO);
  dica_agenda_->setText(
      QStringLiteral("Escolha uma amostra de hoje ou atrasada. A lista permanece visível e "
                     "acompanha a sincronização da agenda."));
  v->addWidget(dica_agenda_);
  QFrame* card_agenda = criar_card(conteudo_);
  auto* g_agenda = static_cast<QGridLayout*>(card_agenda->layout());
  g_agenda->setContentsMargins(14, 14, 14, 14);
  g_agenda->setVerticalSpacing(10);
  lista_ = new ListaAmostras(card_agenda, LINHAS_LISTA);
  lista_->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lista_->setTextElideMode(Qt::ElideRight);
  // Lets the view measure one row instead of thousands, and is what allows altura() to multiply
  // the height of row 0.
  lista_->setUniformItemSizes(true);
  lista_->setSelectionMode(QAbstractItemView::SingleSelection);
  lista_->setStyleSheet(estilo_lista());
  lista_->setFocusPolicy(Qt::StrongFocus);
  lista_->setAccessibleName(QStringLiteral("Amostras da agenda"));
  g_agenda->addWidget(lista_, 0, 0);
  // The message row of an empty list carries no identifier, so a double-click on it is ignored.
  connect(lista_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (item && item->data(PAPEL_ID).isValid()) preparar_selecionado();
  });
  // preparar_ is created just below; no row exists until atualizar_lista() runs at the end of the
  // constructor, so the slot cannot meet a null button. Selections made by atualizar_lista itself
  // are signal-blocked and do not pass here.
  connect(lista_, &QListWidget::itemSelectionChanged, this,
          [this] { preparar_->setEnabled(amostra_selecionada().has_value()); });
  auto* botoes_agenda = new QWidget(card_agenda);
  grade_agenda_ = new QGridLayout(botoes_agenda);
  grade_agenda_->setContentsMargins(0, 0, 0, 0);
  grade_agenda_->setSpacing(10);
  preparar_ = botao_korva(
      botoes_agenda, QStringLiteral("PREPARAR ENSAIO SELECIONADO"),
      [this] { preparar_selecionado(); }, true, 14);
  atualizar_ = botao_korva(
      botoes_agenda, QStringLiteral("ATUALIZAR AGENDA"), [this] { sincronizar(); }, false, 14);
  g_agenda->addWidget(botoes_agenda, 1, 0);
  v->addWidget(card_agenda);
  v->addSpacing(10);

  // The documents of the saved test.
  v->addWidget(
      rotulo(conteudo_, QStringLiteral("DOCUMENTOS DO ENSAIO SALVO"), fonte(8, true), COR_TEXTO));
  auto* documentos = new QWidget(conteudo_);
  grade_documentos_ = new QGridLayout(documentos);
  grade_documentos_->setContentsMargins(0, 0, 0, 0);
  grade_documentos_->setSpacing(10);
  // Makes a button that runs its callback through executar_acao and never answers the dialog, so
  // several documents can be produced before choosing what comes next. `nome` is kept as a bare
  // pointer, so it must be a string literal or otherwise outlive the button.
  auto documento = [documentos](const QString& texto, std::function<void()> acao,
                                const char* nome) {
    BotaoArredondado* b = botao_korva(
        documentos, texto, [acao = std::move(acao), nome] { executar_acao(acao, nome); }, false,
        14);
    b->setBg(QColor(COR_BOTAO_DOCUMENTO));
    return b;
  };
  individual_ = documento(config_.titulo_individual, config_.gerar_individual,
                          "gerar o relatório individual");
  // Without permission grupo_ stays null, and the loops over the buttons and arranjar_par have to
  // allow for that.
  if (config_.permitir_grupo)
    grupo_ = documento(config_.titulo_grupo, config_.gerar_grupo, "gerar o relatório do grupo");
  v->addWidget(documentos);
  v->addStretch(1);
  // Done after the layout is filled, as QScrollArea requires for the widget to show; from here the
  // area owns the content.
  area_->setWidget(conteudo_);
  raiz->addWidget(area_, 1);

  // The footer.
  auto* rodape = new QWidget(this);
  preencher_fundo(rodape, COR_PAINEL);
  auto* vr = new QVBoxLayout(rodape);
  vr->setContentsMargins(22, 12, 22, 14);
  vr->setSpacing(10);
  QLabel* continuar = rotulo(rodape, QStringLiteral("DEPOIS DO RELATÓRIO, ESCOLHA COMO CONTINUAR:"),
                             fonte(8, true), COR_AMARELO);
  continuar->setWordWrap(true);
  vr->addWidget(continuar);
  auto* botoes_rodape = new QWidget(rodape);
  grade_rodape_ = new QGridLayout(botoes_rodape);
  grade_rodape_->setContentsMargins(0, 0, 0, 0);
  grade_rodape_->setSpacing(10);
  semelhante_ = botao_korva(
      botoes_rodape, QStringLiteral("NOVO ENSAIO SEMELHANTE"), [this] { responder("semelhante"); },
      true, 14);
  branco_ = botao_korva(
      botoes_rodape, QStringLiteral("NOVO ENSAIO EM BRANCO"), [this] { responder("branco"); },
      false, 14);
  vr->addWidget(botoes_rodape);
  raiz->addWidget(linha_separadora(this));
  raiz->addWidget(rodape);

  for (BotaoArredondado* b :
       {fechar_, preparar_, atualizar_, individual_, grupo_, semelhante_, branco_})
    if (b) b->setFocusPolicy(Qt::StrongFocus);
  // Top to bottom, left to right.
  QWidget* ordem[] = {fechar_,     lista_, preparar_,   atualizar_,
                      individual_, grupo_, semelhante_, branco_};
  QWidget* anterior = nullptr;
  // Null entries are skipped without breaking the chain: with no group button, Tab goes from
  // individual_ straight to semelhante_.
  for (QWidget* w : ordem) {
    if (!w) continue;
    if (anterior) setTabOrder(anterior, w);
    anterior = w;
  }

  // These steps come last because arranjar needs the three grids and their buttons, and
  // atualizar_lista needs lista_ and preparar_. The timer starts after the first fill, so its
  // first check comes 1200 ms later.
  arranjar(width() < LARGURA_COMPACTA);
  atualizar_lista();
  timer_ = new QTimer(this);
  timer_->setInterval(INTERVALO_ATUALIZACAO_MS);
  connect(timer_, &QTimer::timeout, this, &DialogoResultadoSalvo::atualizar_se_mudou);
  timer_->start();
}

// Gives nullopt both when no row is selected and when the row holds no identifier, so callers need
// not know about the message row.
std::optional<long long> DialogoResultadoSalvo::amostra_selecionada() const {
  const auto itens = lista_->selectedItems();
  if (itens.isEmpty()) return std::nullopt;
  const QVariant id = itens.first()->data(PAPEL_ID);
  if (!id.isValid()) return std::nullopt;
  return id.toLongLong();
}

namespace {

// Without a mark, because no callback was given or it threw, atualizar_se_mudou cannot prove the
// schedule unchanged and reads the list.
std::optional<agenda_amostras::MarcaAgenda> marca_de(const ConfigDialogoResultado& config) {
  if (!config.marca_agenda) return std::nullopt;
  try {
    return config.marca_agenda();
  } catch (const std::exception& e) {
    std::printf("Aviso: não foi possível verificar a agenda de amostras: %s\n", e.what());
    std::fflush(stdout);
  }
  return std::nullopt;
}

}  // namespace

// Reads whatever the mark says, but still takes the mark first so that later periodic checks have
// something to compare with.
void DialogoResultadoSalvo::atualizar_lista() { atualizar_lista(marca_de(config_)); }

bool DialogoResultadoSalvo::atualizar_se_mudou() {
  // Ten thousand samples take a good part of a frame to list: only when something moved.
  std::optional<agenda_amostras::MarcaAgenda> marca = marca_de(config_);
  // Both marks must exist and be equal to skip the read. With mark A stored, a tick that finds A
  // returns false; one that finds B reads and stores B. If that read fails, the stored mark is
  // cleared and the next tick reads again although the mark is still B.
  if (marca && marca_lida_ && *marca == *marca_lida_) return false;
  atualizar_lista(std::move(marca));
  return true;
}

// `marca` must be taken before this call. If the schedule moves between the mark and the read, the
// stored mark is the older one and the next tick reads once more; taken afterwards, it could hide
// that change until another one came.
void DialogoResultadoSalvo::atualizar_lista(std::optional<agenda_amostras::MarcaAgenda> marca) {
  const std::optional<std::vector<AmostraAgendaResumo>> lidas = ler_agenda(config_);
  marca_lida_ = lidas ? std::move(marca) : std::nullopt;
  // A failed read is shown like an empty schedule, with the message row.
  const std::vector<AmostraAgendaResumo> amostras =
      lidas.value_or(std::vector<AmostraAgendaResumo>{});
  // Taken before the rows are cleared, since clearing them loses the selection.
  const std::optional<long long> selecionada = amostra_selecionada();

  // Rebuilt only when something changed, so a refresh neither flickers nor moves the list.
  std::vector<std::pair<QString, std::optional<long long>>> linhas;
  for (const auto& a : amostras) linhas.emplace_back(texto_linha_amostra(a), a.id);
  if (linhas.empty()) linhas.emplace_back(TEXTO_LISTA_VAZIA, std::nullopt);
  bool igual = lista_->count() == int(linhas.size());
  for (int i = 0; igual && i < lista_->count(); ++i) {
    const QListWidgetItem* item = lista_->item(i);
    const QVariant id = item->data(PAPEL_ID);
    const std::optional<long long> atual =
        id.isValid() ? std::optional<long long>(id.toLongLong()) : std::nullopt;
    // The identifier is compared along with the text: two samples can read the same, and a row
    // left with the old identifier would prepare the wrong one.
    igual = item->text() == linhas[i].first && atual == linhas[i].second;
  }

  if (!igual) {
    const int rolagem = lista_->verticalScrollBar()->value();
    // Clearing and refilling would otherwise send selection signals for half-built states; the
    // button they drive is set once at the end.
    const QSignalBlocker bloqueio(lista_);
    lista_->clear();
    for (const auto& [texto, id] : linhas) {
      auto* item = new QListWidgetItem(texto, lista_);
      if (id) {
        item->setData(PAPEL_ID, *id);
        // Long rows are elided at the right, so the tooltip carries the row's text.
        item->setToolTip(dica_em_texto(texto));
      } else {
        // The empty-list row is a message, not a choice.
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(QColor(COR_TEXTO_SECUNDARIO));
      }
    }
    lista_->verticalScrollBar()->setValue(rolagem);
  }

  // With at least one sample, row i of the list is amostras[i], so an index found in one serves
  // the other. If sample 7 was selected and the list is now 9, 7, row 1 is chosen; if 7 has gone,
  // row 0 is. With no samples, row 0 is the message and must stay unselected.
  if (!amostras.empty()) {
    int linha = 0;
    if (selecionada) {
      const auto it = std::find_if(amostras.begin(), amostras.end(),
                                   [&](const auto& a) { return a.id == *selecionada; });
      if (it != amostras.end()) linha = int(it - amostras.begin());
    }
    // An unchanged list with a selection is left alone, so a periodic refresh does not disturb the
    // operator.
    if (!igual || !selecionada) {
      const QSignalBlocker bloqueio(lista_);
      lista_->setCurrentRow(linha);
      lista_->item(linha)->setSelected(true);
      if (!igual && !selecionada) lista_->scrollToItem(lista_->item(linha));
    }
  }
  // Set by hand because the blockers above kept itemSelectionChanged from reaching its slot.
  preparar_->setEnabled(amostra_selecionada().has_value());
  if (!igual) lista_->updateGeometry();  // five rows of the new rows' height
}

void DialogoResultadoSalvo::preparar_selecionado() {
  const auto id = amostra_selecionada();
  // The list can change between the click being possible and this call, so the selection is asked
  // for again here rather than trusted from the button's state.
  if (!id) return;
  responder(QStringLiteral("agenda"), id);
}

// The callback returns before the sync is over, hence the delayed read, which happens even if the
// callback failed. Passing `this` as context drops the pending read if the dialog is destroyed
// first.
void DialogoResultadoSalvo::sincronizar() {
  executar_acao(config_.sincronizar_agenda, "sincronizar a agenda");
  QTimer::singleShot(ATRASO_APOS_SINCRONIZAR_MS, this, [this] { atualizar_lista(); });
}

// The single way out. The first answer wins: a second click or Escape arriving later finds
// respondido_ set and changes nothing. escolha_ is filled before done(), because the caller reads
// it as soon as exec() returns.
void DialogoResultadoSalvo::responder(const QString& tipo, std::optional<long long> amostra) {
  if (respondido_) return;
  respondido_ = true;
  escolha_.tipo = tipo;
  escolha_.amostra_id = amostra;
  timer_->stop();
  // done() and not reject(): reject() is where Escape and the close box arrive.
  done(tipo == QStringLiteral("fechar") ? QDialog::Rejected : QDialog::Accepted);
}

void DialogoResultadoSalvo::reject() { responder(QStringLiteral("fechar")); }

// Return is not passed on to QDialog, whose own handling could click a default button. Auto-repeat
// is swallowed, so a key still held down from an earlier window does not answer this one. Other
// keys go to the base class, which turns Escape into reject().
void DialogoResultadoSalvo::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // A focused button answers for itself (it takes the key); anywhere else Return is the
    // primary answer.
    if (!e->isAutoRepeat()) responder(QStringLiteral("semelhante"));
    return;
  }
  QDialog::keyPressEvent(e);
}

void DialogoResultadoSalvo::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  semelhante_->setFocus(Qt::OtherFocusReason);
}

void DialogoResultadoSalvo::changeEvent(QEvent* e) {
  // The buttons drop a focus that only arrives with the window's activation; the primary answer
  // must hold it from the first activation on, so Space answers as Return does.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && !foco_inicial_) {
    // Marked once, so returning to the window later leaves the focus where the operator had moved
    // it.
    foco_inicial_ = true;
    semelhante_->setFocus(Qt::OtherFocusReason);
  }
  QDialog::changeEvent(e);
}

void DialogoResultadoSalvo::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The limit is strict: 639 px stacks the pairs and 640 px puts them side by side. Most resizes
  // do not cross it and arranjar returns at once.
  arranjar(width() < LARGURA_COMPACTA);
}

bool DialogoResultadoSalvo::eventFilter(QObject* alvo, QEvent* e) {
  if (alvo == area_->viewport()) {
    if (e->type() == QEvent::Wheel) {
      rolar(static_cast<QWheelEvent*>(e)->angleDelta().y());
      // Consumed, or the area would scroll a second time with its own step.
      return true;
    }
    if (e->type() == QEvent::Resize) ajustar_largura();
  }
  return QDialog::eventFilter(alvo, e);
}

// The wheel scrolls the content wherever the pointer is in the dialog (band and footer
// included), except over the list, which scrolls itself while it can.
void DialogoResultadoSalvo::wheelEvent(QWheelEvent* e) {
  rolar(e->angleDelta().y());
  // Accepted so that the event does not travel on to a parent widget.
  e->accept();
}

// One unit per notch (120), as every scrolling window of the program does.
void DialogoResultadoSalvo::rolar(int delta) {
  if (delta == 0) return;
  QScrollBar* barra = area_->verticalScrollBar();
  // setValue clamps to the bar's range, so scrolling past either end is harmless; the step comes
  // from ajustar_largura.
  barra->setValue(barra->value() + unidades_rolagem(delta) * barra->singleStep());
}

// Caps the wrapped labels so that they break inside the margins. A viewport 820 px wide gives 780
// for the summary, which also sits inside a card, and 800 for the other two; at the floor of 280
// they get 240 and 260. The scroll step is 50 for a visible height of 500 and never less than 20.
void DialogoResultadoSalvo::ajustar_largura() {
  const int w = std::max(280, area_->viewport()->width());
  resumo_->setMaximumWidth(std::max(240, w - 40));
  explicacao_->setMaximumWidth(std::max(240, w - 20));
  dica_agenda_->setMaximumWidth(std::max(240, w - 20));
  // A wheel unit is a tenth of the visible height.
  area_->verticalScrollBar()->setSingleStep(std::max(20, area_->viewport()->height() / 10));
}

// Takes the buttons out of the grid, which does not delete them, and puts them back in their new
// cells. A lone or stacked button spans both columns; side by side, the equal stretches give each
// one half.
void DialogoResultadoSalvo::arranjar_par(QGridLayout* grade, QWidget* a, QWidget* b,
                                         bool compacto) {
  grade->removeWidget(a);
  if (b) grade->removeWidget(b);
  if (!b) {
    grade->addWidget(a, 0, 0, 1, 2);
  } else if (compacto) {
    grade->addWidget(a, 0, 0, 1, 2);
    grade->addWidget(b, 1, 0, 1, 2);
  } else {
    grade->addWidget(a, 0, 0);
    grade->addWidget(b, 0, 1);
  }
  grade->setColumnStretch(0, 1);
  grade->setColumnStretch(1, 1);
}

void DialogoResultadoSalvo::arranjar(bool compacto) {
  // arranjo_feito_ forces the first pass: compacto_ starts as false, so a wide window would
  // otherwise look already arranged and its grids would stay empty.
  if (arranjo_feito_ && compacto == compacto_) return;
  arranjo_feito_ = true;
  compacto_ = compacto;
  arranjar_par(grade_documentos_, individual_, grupo_, compacto);
  arranjar_par(grade_agenda_, preparar_, atualizar_, compacto);
  arranjar_par(grade_rodape_, semelhante_, branco_, compacto);
  // Each button fills its cell: the whole width stacked, half of it side by side.
  for (BotaoArredondado* b : {individual_, grupo_, preparar_, atualizar_, semelhante_, branco_})
    if (b) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void definir_apresentador_resultado(ApresentadorResultado a) { apresentador() = std::move(a); }

EscolhaResultado dialogo_novo_ensaio_semelhante(QWidget* pai,
                                                const ConfigDialogoResultado& config) {
  if (apresentador()) return apresentador()(pai, config);
  // The top-level window is used, so the dialog is modal over and placed against the whole window
  // even when `pai` is a widget inside it.
  QWidget* janela = pai ? pai->window() : nullptr;
  DialogoResultadoSalvo d(janela, config);
  aplicar_geometria_segura(
      &d, janela, DialogoResultadoSalvo::LARGURA_IDEAL, DialogoResultadoSalvo::ALTURA_IDEAL,
      DialogoResultadoSalvo::LARGURA_MINIMA, DialogoResultadoSalvo::ALTURA_MINIMA);
  // Blocks until responder() calls done(). The choice is then copied out before the local dialog
  // is destroyed.
  d.exec();
  return d.escolha();
}

}  // namespace korva
