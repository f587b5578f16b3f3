/*
 * Builds the shared pieces of the interface: cards, buttons, labelled inputs, result boxes, a
 * scroll area, logos and the top bar. The free functions create Qt widgets under the given parent,
 * and those that receive a grid also place their widget in it. In TopBar, changes of width,
 * density, substitute title or action size all end in `aplicar_largura`, which picks one of five
 * arrangements and refills the grid only when its number differs from `arranjo_`. Setting
 * `arranjo_` to 0 beforehand forces that refill. Logos go from file to fitted pixmap, and a text
 * block stands in when the pixmap is null.
 */
#include "widgets/blocos.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "base/caminhos.h"
#include "base/paleta.h"
#include "base/reamostragem.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/botao_arredondado.h"
#include "widgets/rotulos.h"

namespace korva {

namespace {

// A card: the painted frame carrying a grid with no margins.
QFrame* cartao(QWidget* parent, const char* face, const char* borda) {
  auto* quadro = new QuadroPintado(parent, QString::fromLatin1(face), QString::fromLatin1(borda));
  // The grid becomes the frame's own layout, and `criar_titulo_card` and `criar_resultado` get it
  // back through `layout()`. The latter casts it without a check, so it must stay a QGridLayout.
  auto* grade = new QGridLayout(quadro);
  grade->setContentsMargins(0, 0, 0, 0);
  grade->setSpacing(0);
  return quadro;
}

// A one-line input whose preferred width is `largura` characters of its font.
class CampoTexto : public QLineEdit {
 public:
  CampoTexto(QWidget* parent, int largura) : QLineEdit(parent), largura_(std::max(1, largura)) {}
  QSize sizeHint() const override {
    // Measured on each call, so a font set after construction counts. With a digit 7 px wide and
    // `largura_` 10, the width is 7 * 10 + 2 + 12 = 84 px.
    const QFontMetrics fm(font());
    // 1 px border and 6 px of inner spacing on each side; 7 px more than the text's height.
    return {fm.horizontalAdvance(QLatin1Char('0')) * largura_ + 2 + 12, fm.height() + 2 + 7};
  }

 private:
  int largura_;
};

// The placeholder number picks the argument, not its place in the text: %2 colours both normal and
// selected text. The 1 px border and 6 px padding are the ones `CampoTexto::sizeHint` adds up, so
// change them together.
QString estilo_entrada() {
  return QStringLiteral(
             "QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
             " padding: 0px 6px; selection-background-color: %5; selection-color: %2; }"
             "QLineEdit:focus { border-color: %4; }")
      .arg(COR_INPUT, COR_TEXTO, COR_INPUT_BORDA, COR_AMARELO, COR_LINHA_SELECIONADA);
}

QLabel* rotulo_campo(QGridLayout* grade, const QString& texto, int linha, int coluna) {
  QLabel* l = rotulo(grade->parentWidget(), texto.toUpper(), fonte(8, true), COR_TEXTO_SECUNDARIO,
                     COR_CARD);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grade->addWidget(l, linha, coluna);
  return l;
}

// Leaves the label and the cell on the input as dynamic properties, so that code holding only the
// input can find them. `coluna` is the label's column; the input itself sits at `coluna` + 1.
void guardar_celula(QWidget* entrada, QLabel* label, int linha, int coluna) {
  entrada->setProperty("rotulo", QVariant::fromValue<QLabel*>(label));
  entrada->setProperty("linha", linha);
  entrada->setProperty("coluna", coluna);
}

const QString SUBTITULO_PADRAO = QStringLiteral("KDX Korva · Sistema inteligente de ensaios");

}  // namespace

void definir_cor_label(QLabel* label, const QString& cor, const QString& fundo) {
  if (!label) return;
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor(cor));
  pal.setColor(QPalette::Text, QColor(cor));
  // Without a background the label keeps whatever background it had.
  if (!fundo.isEmpty()) pal.setColor(QPalette::Window, QColor(fundo));
  label->setPalette(pal);
  // A label paints its Window colour only when it fills its own background, so the palette entry
  // alone would not show.
  if (!fundo.isEmpty()) label->setAutoFillBackground(true);
}

BotaoArredondado* botao_korva(QWidget* parent, const QString& texto, std::function<void()> comando,
                              bool primario, int largura, bool perigo) {
  auto* b = new BotaoArredondado(texto, parent, std::move(comando));
  QColor fundo(COR_CARD_2), frente(COR_TEXTO), ativo(COR_BORDA);
  // `perigo` wins when both flags are set. The foreground chosen here also serves as the active
  // one, so only the background changes between the two states.
  if (perigo) {
    fundo = QColor(COR_PERIGO_FUNDO);
    frente = QColor(COR_PERIGO_TEXTO);
    ativo = QColor(COR_PERIGO_PRESSIONADO);
  } else if (primario) {
    fundo = QColor(COR_AMARELO);
    frente = QColor(COR_TEXTO_PRIMARIO);
    ativo = QColor(COR_AMARELO_HOVER);
  }
  b->setBg(fundo);
  b->setFg(frente);
  b->setActiveBackground(ativo);
  b->setActiveForeground(frente);
  b->setDisabledForeground(QColor(COR_TEXTO_DESABILITADO));
  b->setFont(fonte(9, true));
  b->setLarguraCaracteres(largura);
  b->setAlturaLinhas(2);
  b->setCursorHabilitado(Qt::PointingHandCursor);
  return b;
}

// A child widget normally lets its parent show through, so the auto-fill flag is needed for the
// palette colour to be painted.
void preencher_fundo(QWidget* w, const char* cor) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, QColor(cor));
  w->setPalette(p);
}

QFrame* linha_separadora(QWidget* pai) {
  auto* linha = new QFrame(pai);
  linha->setFixedHeight(1);
  preencher_fundo(linha, COR_BORDA);
  return linha;
}

QFrame* criar_card(QWidget* parent) { return cartao(parent, COR_CARD, COR_BORDA); }

QFrame* criar_card_home(QWidget* parent) { return cartao(parent, COR_CARD, COR_BORDA_CARD_HOME); }

QWidget* criar_titulo_card(QFrame* card, const QString& titulo, const QString& subtitulo, int linha,
                           int columnspan) {
  auto* bloco = new QWidget(card);
  auto* v = new QVBoxLayout(bloco);
  v->setContentsMargins(22, 18, 22, 10);
  v->setSpacing(3);
  v->addWidget(rotulo(bloco, titulo, fonte(10, true), COR_AMARELO));
  if (!subtitulo.isEmpty()) v->addWidget(rotulo(bloco, subtitulo, fonte(8), COR_TEXTO_SECUNDARIO));
  // With a null card, or one whose layout is not a grid, the block is still built and returned but
  // is left unplaced.
  if (auto* grade = qobject_cast<QGridLayout*>(card ? card->layout() : nullptr))
    grade->addWidget(bloco, linha, 0, 1, std::max(1, columnspan));
  return bloco;
}

// ---- Top bar ----

TopBar::TopBar(QWidget* parent, const QString& titulo, const QString& subtitulo,
               bool mostrar_inicio, std::function<void()> abrir_inicio)
    : QWidget(parent) {
  logo_ = criar_logo_compacto(this, 150, 54);

  titulos_ = new QWidget(this);
  auto* v = new QVBoxLayout(titulos_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  titulo_ = rotulo(titulos_, titulo, fonte(20, true), COR_TEXTO);
  subtitulo_ = rotulo(titulos_, subtitulo.isEmpty() ? SUBTITULO_PADRAO : subtitulo, fonte(8),
                      COR_TEXTO_SECUNDARIO);
  subtitulo_->setWordWrap(true);
  v->addWidget(titulo_);
  v->addWidget(subtitulo_);

  acoes_ = new QWidget(this);
  auto* h = new QHBoxLayout(acoes_);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  if (mostrar_inicio) {
    inicio_ = botao_korva(acoes_, QStringLiteral("INÍCIO"), std::move(abrir_inicio), false, 10);
    h->addWidget(inicio_, 0, Qt::AlignVCenter);
  }
  status_ = rotulo(acoes_, QString(), fonte(8, true), COR_TEXTO, COR_PAINEL);
  status_->setContentsMargins(12, 10, 12, 10);
  h->addWidget(status_, 0, Qt::AlignVCenter);

  grade_ = new QGridLayout(this);
  // These margins and the spacing of 10 equal the entries for density 0 in `definir_densidade`, so
  // going back to 0 restores the initial look. Keep the two in step.
  grade_->setContentsMargins(32, 22, 32, 14);
  grade_->setHorizontalSpacing(18);
  grade_->setVerticalSpacing(10);
  acoes_->installEventFilter(this);
  // Must come last: it uses the title, subtitle, actions and grid created above, and nothing
  // before it puts the widgets into the grid.
  aplicar_largura(width());
}

// Higher values are tighter: from 2 the subtitle is hidden, at 3 the logo goes too and the compact
// arrangements apply. Values outside 0..3 are clamped, so 7 acts as 3.
void TopBar::definir_densidade(int densidade) {
  densidade = std::clamp(densidade, 0, 3);
  if (densidade == densidade_) return;
  densidade_ = densidade;
  static constexpr int lado[] = {32, 32, 16, 16}, topo[] = {22, 12, 8, 8}, base[] = {14, 9, 6, 6};
  // The arrays are indexed by density: 1 gives 32 px at the sides, 12 above and 9 below. This has
  // to precede `aplicar_largura`, whose compact fit test reads the margins back.
  grade_->setContentsMargins(lado[densidade], topo[densidade], lado[densidade], base[densidade]);
  grade_->setVerticalSpacing(densidade < 3 ? 10 : 6);
  subtitulo_->setVisible(densidade < 2);
  logo_->setVisible(densidade < 3);
  arranjo_ = 0;  // rebuild the arrangement
  aplicar_largura(width());
}

bool TopBar::eventFilter(QObject* alvo, QEvent* evento) {
  // A longer status may no longer fit beside the compact title.
  if (alvo == acoes_ && evento->type() == QEvent::LayoutRequest && densidade_ == 3) {
    // Signals only a real change of arrangement. `definir_densidade` and `resizeEvent` rearrange
    // without emitting. The event is then passed on, so `acoes_` still handles its own layout
    // request.
    const int antes = arranjo_;
    aplicar_largura(width());
    if (arranjo_ != antes) Q_EMIT arranjo_alterado();
  }
  return QWidget::eventFilter(alvo, evento);
}

// Null takes the substitute away. The previous one only leaves the grid: it is not deleted, and
// its visibility is not set here or in `aplicar_largura`.
void TopBar::definir_substituto_titulo(QWidget* substituto) {
  if (substituto == substituto_) return;
  if (substituto_) grade_->removeWidget(substituto_);
  substituto_ = substituto;
  // The arrangement number may stay the same while the title widget differs, and `aplicar_largura`
  // would then return early. 0 matches none of its arrangements.
  arranjo_ = 0;
  aplicar_largura(width());
}

void TopBar::aplicar_largura(int w) {
  const bool compacta = densidade_ == 3;
  // The substitute only stands in for the compact title.
  QWidget* titulo = compacta && substituto_ ? substituto_ : titulos_;
  titulos_->setVisible(titulo == titulos_);
  // Outside the compact density the width alone decides: 980 px or more gives one row, 760 to 979
  // puts the actions on a second row, and less stacks everything. A width of 900 gives 2.
  int arranjo = w < 760 ? 3 : (w < 980 ? 2 : 1);
  int pontos = 20, quebra = 700;
  if (compacta) {
    pontos = 14;
    // The font is set before measuring because the title's size hint depends on it.
    if (titulo_->font().pointSize() != pontos) titulo_->setFont(fonte(pontos, true));
    const QMargins m = grade_->contentsMargins();
    // A substitute wraps, so it needs only a reasonable share of the row.
    const int largura_titulo = titulo == titulos_ ? titulos_->sizeHint().width()
                                                  : std::min(200, titulo->sizeHint().width());
    // With side margins of 16, a title of 200, spacing of 18 and actions of 300, one row needs 16
    // + 200 + 18 + 300 + 16 = 550 px. A bar 550 wide gets arrangement 4, one of 549 gets 5.
    const int uma_linha = m.left() + largura_titulo + grade_->horizontalSpacing() +
                          acoes_->sizeHint().width() + m.right();
    arranjo = uma_linha <= w ? 4 : 5;
  } else if (arranjo == 3) {
    pontos = 17;
    // The subtitle's wrap width follows the bar down to a floor: 700 gives 630, while 400 gives
    // 360 rather than 330.
    quebra = std::max(360, w - 70);
  } else if (arranjo == 2) {
    pontos = 18;
    quebra = std::max(420, w - 260);
  }
  subtitulo_->setMaximumWidth(quebra);
  if (titulo_->font().pointSize() != pontos) titulo_->setFont(fonte(pontos, true));
  // Font and wrap width are updated above on every call, since they can change within one
  // arrangement. Refilling the grid is needed only when the number changes.
  if (arranjo == arranjo_) return;
  arranjo_ = arranjo;

  // Everything leaves the grid first, so a widget the new arrangement does not use, such as the
  // logo in 4 and 5, keeps no old cell. Inside this loop `w` is a widget and hides the width
  // parameter.
  for (QWidget* w : {logo_, titulos_, acoes_, substituto_})
    if (w) grade_->removeWidget(w);
  // A grid keeps column stretches after its widgets are removed, so the stretch of the previous
  // arrangement would otherwise skew the new one.
  for (int c = 0; c < 3; ++c) grade_->setColumnStretch(c, 0);
  switch (arranjo) {
    case 1:
      grade_->addWidget(logo_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
      grade_->addWidget(titulos_, 0, 1, Qt::AlignVCenter);
      grade_->addWidget(acoes_, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
      grade_->setColumnStretch(1, 1);
      break;
    case 2:
      grade_->addWidget(logo_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
      grade_->addWidget(titulos_, 0, 1, Qt::AlignVCenter);
      grade_->addWidget(acoes_, 1, 0, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
      grade_->setColumnStretch(1, 1);
      break;
    case 3:
      grade_->addWidget(logo_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
      grade_->addWidget(titulos_, 1, 0);
      grade_->addWidget(acoes_, 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
      grade_->setColumnStretch(0, 1);
      break;
    case 4:  // the logo is hidden; the title keeps the space it leaves
      grade_->addWidget(titulo, 0, 0, Qt::AlignVCenter);
      grade_->addWidget(acoes_, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
      grade_->setColumnStretch(0, 1);
      break;
    default:
      // Arrangement 5: the title and the actions do not fit side by side, so the actions go below.
      grade_->addWidget(titulo, 0, 0);
      grade_->addWidget(acoes_, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
      grade_->setColumnStretch(0, 1);
      break;
  }
}

void TopBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  aplicar_largura(e->size().width());
}

TopBar* criar_topbar(QWidget* parent, const QString& titulo, const QString& subtitulo,
                     bool mostrar_inicio, std::function<void()> abrir_inicio,
                     const std::function<void(QLabel*)>& registrar_status) {
  auto* barra = new TopBar(parent, titulo, subtitulo, mostrar_inicio, std::move(abrir_inicio));
  if (parent) {
    // The bar takes row 0 across the columns that exist now; columns added later are not covered.
    // In a box layout it goes before the existing items, and with any other layout, or none, the
    // caller places it.
    if (auto* grade = qobject_cast<QGridLayout*>(parent->layout()))
      grade->addWidget(barra, 0, 0, 1, std::max(1, grade->columnCount()));
    else if (auto* caixa = qobject_cast<QBoxLayout*>(parent->layout()))
      caixa->insertWidget(0, barra);
  }
  if (registrar_status) registrar_status(barra->status());
  return barra;
}

// ---- Logos ----

QPixmap ajustar_logo(const QImage& imagem, int max_w, int max_h) {
  if (imagem.isNull() || max_w < 1 || max_h < 1) return {};
  QImage img = recortar_area_opaca(imagem);
  // The fit starts from the size of the image `recortar_area_opaca` returned, not of the original,
  // and resampling is skipped when the size already matches.
  const QSize tamanho = tamanho_ajustado(img.size(), QSize(max_w, max_h), true);
  if (tamanho != img.size()) img = reamostrar_lanczos(img, tamanho);
  return QPixmap::fromImage(img);
}

QPixmap carregar_logo_arquivo(const QString& caminho, int max_w, int max_h) {
  const QImage imagem(caminho);
  // A missing or unreadable file loads as a null image. The null pixmap returned here makes
  // `criar_logo_compacto` fall back to text.
  if (imagem.isNull()) return {};
  return ajustar_logo(imagem, max_w, max_h);
}

QPixmap carregar_logo_kdx(int max_w, int max_h) {
  return carregar_logo_arquivo(caminhos::PASTA_ASSETS() + "/logo_kdx.png", max_w, max_h);
}

QPixmap carregar_logo_korva(int max_w, int max_h) {
  return carregar_logo_arquivo(caminhos::PASTA_ASSETS() + "/logo_korva.png", max_w, max_h);
}

QWidget* criar_logo_compacto(QWidget* parent, const QPixmap& logo) {
  if (!logo.isNull()) {
    auto* l = new QLabel(parent);
    l->setPixmap(logo);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
  }
  auto* quadro = new QFrame(parent);
  // The object name lets a caller or a style sheet tell the text version from the pixmap label.
  quadro->setObjectName(QStringLiteral("logo_texto"));
  auto* v = new QVBoxLayout(quadro);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(rotulo(quadro, QStringLiteral("KDX"), fonte(22, true), COR_AMARELO), 0,
               Qt::AlignLeft);
  v->addWidget(rotulo(quadro, QStringLiteral("ZEZADODID"), fonte(7, true), COR_TEXTO), 0,
               Qt::AlignLeft);
  return quadro;
}

QWidget* criar_logo_compacto(QWidget* parent, int max_w, int max_h) {
  return criar_logo_compacto(parent, carregar_logo_kdx(max_w, max_h));
}

// ---- Fields and result boxes ----

QLineEdit* criar_campo(QGridLayout* grade, const QString& texto, int linha, int coluna,
                       int largura) {
  QLabel* label = rotulo_campo(grade, texto, linha, coluna);
  auto* entrada = new CampoTexto(grade->parentWidget(), largura);
  entrada->setFont(fonte(10));
  entrada->setFrame(true);
  entrada->setStyleSheet(estilo_entrada());
  // Each field takes two columns, so the next one on the same row starts at `coluna` + 2.
  // `criar_combo_campo` follows the same rule.
  grade->addWidget(entrada, linha, coluna + 1);
  guardar_celula(entrada, label, linha, coluna);
  return entrada;
}

QComboBox* criar_combo_campo(QGridLayout* grade, const QString& texto, const QStringList& valores,
                             int linha, int coluna, int largura) {
  QLabel* label = rotulo_campo(grade, texto, linha, coluna);
  auto* lista = new QComboBox(grade->parentWidget());
  lista->setEditable(false);
  lista->setFont(fonte(10));
  lista->addItems(valores);
  // Adding items to an empty combo selects the first one. Clearing the selection afterwards leaves
  // the field blank until something is chosen.
  lista->setCurrentIndex(-1);
  lista->setMinimumContentsLength(std::max(1, largura));
  // The preferred width then comes from `largura`, not from the longest item, so long values do
  // not widen the form.
  lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  grade->addWidget(lista, linha, coluna + 1);
  guardar_celula(lista, label, linha, coluna);
  return lista;
}

QLabel* criar_resultado(QGridLayout* grade, int linha, int coluna, const QString& titulo,
                        const QString& texto, int tamanho) {
  // The outer widget exists only to keep space around the card inside the grid cell. The caller
  // gets the value label, not the box, and can change the shown text through it.
  auto* margem = new QWidget(grade->parentWidget());
  auto* h = new QHBoxLayout(margem);
  h->setContentsMargins(16, 6, 16, 6);
  h->setSpacing(0);
  auto* caixa = cartao(margem, COR_CARD_2, COR_BORDA);
  h->addWidget(caixa);
  auto* v = new QVBoxLayout();
  v->setContentsMargins(14, 10, 14, 10);
  v->setSpacing(2);
  static_cast<QGridLayout*>(caixa->layout())->addLayout(v, 0, 0);
  v->addWidget(rotulo(caixa, titulo, fonte(8, true), COR_TEXTO_SECUNDARIO));
  QLabel* valor = rotulo(caixa, texto, fonte(std::max(1, tamanho), true), COR_TEXTO);
  v->addWidget(valor);
  grade->addWidget(margem, linha, coluna);
  return valor;
}

QScrollArea* criar_area_rolagem(QWidget* parent, Qt::ScrollBarPolicy vertical) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width. As the horizontal bar is always off, content with a
  // larger minimum width is cut at the edge.
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(vertical);
  // The area takes ownership of the new bar and deletes the one it replaces, which is why the bar
  // is created without a parent.
  area->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  area->viewport()->setAutoFillBackground(false);
  return area;
}

}  // namespace korva
