/*
 * Builds the dialog in which a press's identity and calibration data are edited, along with a
 * picture of the chosen model. The constructor first creates the widgets in montar() and then
 * fills them from the stored profile through preencher(). Edits stay in the widgets until salvar()
 * checks them, gathers them with registro(), writes the profile and hands the written record to
 * the caller's callback. Choosing a model takes its own path: it can change the capacity and then
 * reloads the picture and its lines. Wheel turns and date typing pass through eventFilter(), and
 * width changes go to aplicar_layout(), which puts the picture beside or above the model's lines.
 */
#include "screens/janela_perfil_equipamento.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>

#include "base/formato.h"
#include "base/numeros.h"
#include "base/paleta.h"
#include "screens/fluxo_ensaio.h"
#include "screens/secoes_novo_ensaio.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/geometria_janela.h"
#include "widgets/lista_fixa.h"
#include "widgets/rotulos.h"

namespace korva {

namespace {

const QString TITULO_MENSAGENS = QStringLiteral("Perfil do equipamento");

// Below this width the picture goes above the model's lines.
constexpr int LARGURA_ESTREITA = 720;
// Widest a wrapped line of text may grow: the first for card and page subtitles, the second for
// the help under a field.
constexpr int QUEBRA_SUBTITULO = 820;
constexpr int QUEBRA_AJUDA = 360;
// One wheel notch scrolls three units of this many pixels.
constexpr int PASSO_ROLAGEM = 20;
// With the 20 px step this makes 3 x 20 = 60 px for each unit that unidades_rolagem() returns.
constexpr int UNIDADES_POR_NOTCH = 3;
// The picture box and the room the picture gets inside it.
constexpr int QUADRO_W = 500, QUADRO_H = 250;
// The box exceeds the picture by 30 px across and 25 px down. paintEvent() subtracts the same
// differences from the current size, so the margin stays the same when the box narrows.
constexpr int IMAGEM_W = 470, IMAGEM_H = 225;

// The maximum width is what keeps a long text in short lines on a wide window; a narrower parent
// can still squeeze it further.
QLabel* texto_quebravel(QWidget* pai, const QString& texto, const QFont& f, const QString& cor,
                        int quebra) {
  QLabel* l = rotulo_quebravel(pai, f, cor);
  l->setText(texto);
  l->setMaximumWidth(quebra);
  return l;
}

// A primary button has its text colour set, a secondary one its background. Both states of the
// button are set together, so the colour does not fall back to another one while the pointer is on
// it.
BotaoArredondado* botao(QWidget* pai, const QString& texto, std::function<void()> comando,
                        bool primario, int largura) {
  BotaoArredondado* b = botao_korva(pai, texto, std::move(comando), primario, largura);
  if (primario) {
    b->setFg(QColor(COR_TEXTO_BOTAO_PERFIL));
    b->setActiveForeground(QColor(COR_TEXTO_BOTAO_PERFIL));
  } else {
    b->setBg(QColor(COR_SUPERFICIE_PERFIL));
    b->setActiveBackground(QColor(COR_SUPERFICIE_PERFIL_HOVER));
  }
  return b;
}

}  // namespace

// Works in three steps: the usable area with a floor of 520 x 400, the window size between 560 x
// 460 and 1000 x 820, then the centred place. In a 1920 x 1040 area at the origin the size is 1000
// x 820, x is (1920 - 1000) / 2 = 460 and y is (1040 - 820) / 2 = 110.
GeometriaJanela geometria_janela_perfil_equipamento(const plataforma::Retangulo& area) {
  const int util_w = std::max(520, area.direita - area.esquerda);
  const int util_h = std::max(400, area.base - area.topo);
  GeometriaJanela g;
  g.largura = std::min(1000, std::max(560, util_w - 56));
  g.altura = std::min(820, std::max(460, util_h - 56));
  // Floor division: the window may be wider than the area (a 520 px area, a 560 px window).
  auto metade = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  // The 8 px floor wins when the window is larger than the area: with 520 px of width the window
  // is 560, half of -40 is -20, and x becomes the left edge plus 8. The title bar's left end
  // therefore stays inside the area and the excess runs off to the right.
  g.x = area.esquerda + std::max(8, metade(util_w - g.largura));
  g.y = area.topo + std::max(8, metade(util_h - g.altura));
  // The sizes above never go under 560 x 460, so these are the minimums in practice; the min()
  // keeps the minimum from exceeding the size if those limits are changed.
  g.largura_minima = std::min(560, g.largura);
  g.altura_minima = std::min(460, g.altura);
  return g;
}

// ---- QuadroImagemPrensa ----

QuadroImagemPrensa::QuadroImagemPrensa(QWidget* pai)
    : QWidget(pai), texto_(QStringLiteral("IMAGEM DA PRENSA")) {
  // The height is fixed while the width may shrink below 500 px, so only the width normally forces
  // the picture to be scaled in paintEvent().
  setFixedHeight(QUADRO_H);
  setMaximumWidth(QUADRO_W);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFont(fonte(10, true));
}

// A null image is valid here: it makes paintEvent() draw the text in place of the picture.
void QuadroImagemPrensa::definir_imagem(const QImage& imagem) {
  imagem_ = imagem;
  update();
}

// The text shows only while there is no picture, so setting it over a loaded picture changes
// nothing on screen.
void QuadroImagemPrensa::definir_texto(const QString& texto) {
  texto_ = texto;
  update();
}

void QuadroImagemPrensa::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(rect(), QColor(COR_INPUT));
  p.setPen(QColor(COR_INPUT_BORDA));
  // A one-pixel outline drawn on the full rectangle would put its right and bottom sides just
  // outside the widget, where they are clipped.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  if (imagem_.isNull()) {
    p.setPen(QColor(COR_TEXTO_SECUNDARIO));
    p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, texto_);
    return;
  }
  // Fitted when the box is narrower than the picture; never enlarged.
  const QSize livre(std::max(1, width() - (QUADRO_W - IMAGEM_W)),
                    std::max(1, height() - (QUADRO_H - IMAGEM_H)));
  // In a box 300 px wide the free room is 300 - 30 = 270 by 225, so a 470 x 225 picture is scaled
  // to 270 x 129. A 200 x 100 picture in the same box keeps its size.
  QSize tamanho = imagem_.size();
  if (tamanho.width() > livre.width() || tamanho.height() > livre.height())
    tamanho.scale(livre, Qt::KeepAspectRatio);
  const QRect alvo(QPoint((width() - tamanho.width()) / 2, (height() - tamanho.height()) / 2),
                   tamanho);
  p.drawImage(alvo, imagem_);
}

// ---- JanelaPerfilEquipamento ----

JanelaPerfilEquipamento::JanelaPerfilEquipamento(QWidget* pai, AoSalvar ao_salvar,
                                                 QString caminho_perfil, QStringList pastas_imagens)
    : QDialog(pai),
      ao_salvar_(std::move(ao_salvar)),
      caminho_perfil_(std::move(caminho_perfil)),
      pastas_imagens_(std::move(pastas_imagens)) {
  setWindowTitle(QStringLiteral("KDX Korva · Perfil do Equipamento"));
  preencher_fundo(this, COR_FUNDO);
  // The widgets must exist before preencher() writes to them. Loading the profile comes last for
  // the same reason.
  montar();
  preencher(carregar_perfil(caminho_perfil_));
}

// Adds the cards to the page from top to bottom, in the order of the calls. The input pointers set
// here are used by preencher(), registro() and ordem_tab(), so a new field has to be added in each
// of them as well.
void JanelaPerfilEquipamento::montar() {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  v->addWidget(rolagem_);
  auto* conteudo = new QWidget;
  rolagem_->setWidget(conteudo);
  // rolar() multiplies by this step, so changing it changes the wheel's speed as well as that of
  // the bar's arrows.
  rolagem_->verticalScrollBar()->setSingleStep(PASSO_ROLAGEM);
  auto* c = new QVBoxLayout(conteudo);
  c->setContentsMargins(26, 22, 26, 24);
  c->setSpacing(14);

  auto* cabecalho = new QWidget(conteudo);
  auto* cv = new QVBoxLayout(cabecalho);
  cv->setContentsMargins(0, 0, 0, 4);
  cv->setSpacing(4);
  cv->addWidget(
      rotulo(cabecalho, QStringLiteral("Perfil do Equipamento"), fonte(23, true), COR_TEXTO));
  QLabel* intro = texto_quebravel(
      cabecalho,
      QStringLiteral("Cadastre a identidade da prensa e seus dados de calibração. Estas "
                     "informações serão utilizadas para rastreabilidade e nos laudos."),
      fonte(9), COR_TEXTO_SECUNDARIO, QUEBRA_SUBTITULO);
  cv->addWidget(intro);
  c->addWidget(cabecalho);

  // A section card: title, subtitle and a body of two equal columns.
  auto card = [&](const QString& titulo, const QString& subtitulo) {
    auto* quadro = new QuadroPintado(conteudo, COR_CARD_PERFIL, COR_BORDA_PERFIL);
    auto* q = new QVBoxLayout(quadro);
    q->setContentsMargins(22, 18, 22, 20);
    q->setSpacing(3);
    q->addWidget(rotulo(quadro, titulo, fonte(10, true), COR_AMARELO));
    q->addWidget(
        texto_quebravel(quadro, subtitulo, fonte(8), COR_TEXTO_SECUNDARIO, QUEBRA_SUBTITULO));
    q->addSpacing(10);
    auto* corpo = new QWidget(quadro);
    auto* grade = new QGridLayout(corpo);
    grade->setContentsMargins(0, 0, 0, 0);
    grade->setHorizontalSpacing(18);
    grade->setVerticalSpacing(12);
    grade->setColumnStretch(0, 1);
    grade->setColumnStretch(1, 1);
    q->addWidget(corpo);
    c->addWidget(quadro);
    // The caller places fields in this grid; campo() finds the card's body again through the
    // grid's parent widget.
    return grade;
  };
  // A field: its label in upper case over the input, and the help line under it.
  auto campo = [](QGridLayout* grade, const QString& texto, QWidget* entrada, int linha, int coluna,
                  const QString& ajuda = {}) {
    QWidget* pai = grade->parentWidget();
    auto* bloco = new QWidget(pai);
    auto* b = new QVBoxLayout(bloco);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(4);
    b->addWidget(rotulo(bloco, texto.toUpper(), fonte(8, true), COR_TEXTO_SECUNDARIO));
    // The inputs are created as children of the page and move into their block here, which then
    // owns them.
    entrada->setParent(bloco);
    b->addWidget(entrada);
    if (!ajuda.isEmpty())
      b->addWidget(texto_quebravel(bloco, ajuda, fonte(7), COR_TEXTO_SECUNDARIO, QUEBRA_AJUDA));
    // Top alignment keeps the inputs of one row level when only one of them has a help line, as
    // with the capacity and the serial number.
    grade->addWidget(bloco, linha, coluna, Qt::AlignTop);
  };
  auto entrada = [&] { return formulario::entrada(conteudo, 18); };

  // 1. The chosen model's picture.
  auto* quadro_imagem = new QuadroPintado(conteudo, COR_CARD_PERFIL, COR_BORDA_PERFIL);
  {
    auto* q = new QVBoxLayout(quadro_imagem);
    q->setContentsMargins(22, 18, 22, 20);
    q->setSpacing(3);
    q->addWidget(rotulo(quadro_imagem, QStringLiteral("EQUIPAMENTO SELECIONADO"), fonte(10, true),
                        COR_AMARELO));
    q->addWidget(texto_quebravel(
        quadro_imagem,
        QStringLiteral("A imagem é carregada automaticamente conforme o modelo escolhido. "
                       "Coloque os arquivos em assets/prensas ou diretamente em assets."),
        fonte(8), COR_TEXTO_SECUNDARIO, QUEBRA_SUBTITULO));
    q->addSpacing(10);
    q->addWidget(montar_card_imagem(quadro_imagem));
    c->addWidget(quadro_imagem);
  }

  // 2. Identification.
  QGridLayout* id = card(QStringLiteral("IDENTIFICAÇÃO DA PRENSA"),
                         QStringLiteral("Dados permanentes da prensa. O número de série é "
                                        "obrigatório para a rastreabilidade."));
  // The choices come from the model table, so a model added there appears in the list without a
  // change here.
  QStringList modelos;
  for (const ModeloPrensa& m : MODELOS) modelos << QString::fromUtf8(m.nome);
  fabricante_ = entrada();
  modelo_ = lista_fixa(conteudo, modelos);
  capacidade_ = lista_fixa(conteudo, CAPACIDADES_PERFIL);
  serie_ = entrada();
  ano_ = entrada();
  identificacao_ = entrada();
  local_ = entrada();
  campo(id, QStringLiteral("Fabricante"), fabricante_, 0, 0);
  campo(id, QStringLiteral("Modelo"), modelo_, 0, 1);
  campo(id, QStringLiteral("Capacidade nominal"), capacidade_, 1, 0);
  campo(id, QStringLiteral("Número de série"), serie_, 1, 1,
        QStringLiteral("Obrigatório para identificar a prensa utilizada em cada ensaio."));
  campo(id, QStringLiteral("Ano de fabricação"), ano_, 2, 0);
  campo(id, QStringLiteral("Identificação interna"), identificacao_, 2, 1);
  campo(id, QStringLiteral("Local de instalação"), local_, 3, 0,
        QStringLiteral("Ex.: Laboratório principal, Unidade Pelotas, Sala de ensaios."));

  // 3. Calibration certificate.
  QGridLayout* cert = card(
      QStringLiteral("CERTIFICADO DE CALIBRAÇÃO"),
      QStringLiteral("Dados metrológicos da prensa. O certificado é opcional, mas quando "
                     "informado passará a compor a rastreabilidade do equipamento nos laudos."));
  certificado_ = entrada();
  data_calibracao_ = entrada();
  validade_ = entrada();
  laboratorio_ = entrada();
  campo(cert, QStringLiteral("Nº do certificado"), certificado_, 0, 0,
        QStringLiteral("Pode permanecer em branco quando a prensa ainda não possuir certificado."));
  campo(cert, QStringLiteral("Data da calibração"), data_calibracao_, 0, 1,
        QStringLiteral("Digite apenas os números: 11082026 → 11/08/2026."));
  campo(cert, QStringLiteral("Validade / próxima calibração"), validade_, 1, 0,
        QStringLiteral("Campo opcional."));
  campo(cert, QStringLiteral("Laboratório / empresa calibradora"), laboratorio_, 1, 1);

  // 4. Remarks.
  QGridLayout* extra =
      card(QStringLiteral("INFORMAÇÕES ADICIONAIS"),
           QStringLiteral("Observações cadastrais da prensa. Não alteram os cálculos do ensaio."));
  observacoes_ = entrada();
  campo(extra, QStringLiteral("Observações"), observacoes_, 0, 0);
  // The remarks take the card's whole width.
  if (QLayoutItem* item = extra->itemAtPosition(0, 0)) {
    // campo() can only fill one cell, so the block is taken out and put back across both columns.
    // The widget is read from the item first because removeWidget() deletes the item; the block
    // itself survives as a child of the card.
    QWidget* bloco = item->widget();
    extra->removeWidget(bloco);
    extra->addWidget(bloco, 0, 0, 1, 2, Qt::AlignTop);
  }

  auto* rodape = new QWidget(conteudo);
  auto* r = new QHBoxLayout(rodape);
  r->setContentsMargins(0, 4, 0, 0);
  r->setSpacing(10);
  r->addStretch(1);
  cancelar_ = botao(
      rodape, QStringLiteral("CANCELAR"), [this] { reject(); }, false, 14);
  salvar_ = botao(
      rodape, QStringLiteral("SALVAR PERFIL"), [this] { salvar(); }, true, 20);
  r->addWidget(cancelar_);
  r->addWidget(salvar_);
  c->addWidget(rodape);
  // Takes up the spare height in a tall window, so the cards keep their own height instead of
  // being spread apart.
  c->addStretch(1);

  // Done after the whole page is built, because each pair must already exist in the same window.
  // Each call links one widget to the next, so 14 widgets need 13 calls.
  const std::vector<QWidget*> ordem = ordem_tab();
  for (std::size_t i = 1; i < ordem.size(); ++i) setTabOrder(ordem[i - 1], ordem[i]);

  // This signal comes only from a choice by the user, not from code that sets the list. That lets
  // preencher() show a stored capacity that differs from the model's without having it replaced.
  connect(modelo_, &QComboBox::activated, this,
          [this](int i) { escolher_modelo(modelo_->itemText(i)); });
  // The two date fields pass their key releases to eventFilter(), which applies the date mask.
  for (QLineEdit* e : {data_calibracao_, validade_}) e->installEventFilter(this);
  // The lists keep the wheel from changing a value by accident: it scrolls the window.
  for (QComboBox* l : {modelo_, capacidade_}) {
    l->installEventFilter(this);
    // This policy accepts focus by Tab and by click but leaves out the wheel, so scrolling over a
    // list does not take the focus from the field being typed in.
    l->setFocusPolicy(Qt::StrongFocus);
  }
  rolagem_->viewport()->installEventFilter(this);
}

// Creates the picture box and the model's lines but leaves their places in the grid to
// aplicar_layout(). The texts stay empty until atualizar_imagem() runs at the end of preencher().
QWidget* JanelaPerfilEquipamento::montar_card_imagem(QWidget* pai) {
  auto* corpo = new QWidget(pai);
  grade_imagem_ = new QGridLayout(corpo);
  grade_imagem_->setContentsMargins(0, 0, 0, 0);
  grade_imagem_->setHorizontalSpacing(22);
  grade_imagem_->setVerticalSpacing(14);
  quadro_ = new QuadroImagemPrensa(corpo);

  bloco_info_ = new QWidget(corpo);
  auto* v = new QVBoxLayout(bloco_info_);
  v->setContentsMargins(0, 6, 0, 0);
  v->setSpacing(8);
  nome_modelo_ = rotulo_quebravel(bloco_info_, fonte(18, true), COR_TEXTO);
  linha_capacidade_ = rotulo(bloco_info_, QString(), fonte(9, true), COR_AMARELO);
  linha_arquivo_ = rotulo_quebravel(bloco_info_, fonte(8), COR_TEXTO_SECUNDARIO);
  v->addWidget(nome_modelo_);
  v->addWidget(linha_capacidade_);
  v->addWidget(linha_arquivo_);
  v->addStretch(1);
  aplicar_layout(LARGURA_ESTREITA);  // wide until the window says otherwise
  return corpo;
}

// The limit itself counts as wide: 719 px stacks the two blocks and 720 px sets them side by side.
void JanelaPerfilEquipamento::aplicar_layout(int largura) {
  const bool estreito = largura < LARGURA_ESTREITA;
  // Resizing calls this repeatedly, so nothing is done unless the arrangement changes. The count
  // lets the first call through while the grid is still empty, when the flag may already match.
  if (estreito == estreito_ && grade_imagem_->count() > 0) return;
  estreito_ = estreito;
  grade_imagem_->removeWidget(quadro_);
  grade_imagem_->removeWidget(bloco_info_);
  // A grid keeps its column stretches after its widgets leave. Without the reset, the wide
  // arrangement's second column would go on claiming two fifths of the width as an empty strip.
  for (int i = 0; i < 2; ++i) grade_imagem_->setColumnStretch(i, 0);
  if (estreito_) {
    grade_imagem_->addWidget(quadro_, 0, 0);
    grade_imagem_->addWidget(bloco_info_, 1, 0);
    grade_imagem_->setColumnStretch(0, 1);
  } else {
    grade_imagem_->addWidget(quadro_, 0, 0, Qt::AlignTop);
    grade_imagem_->addWidget(bloco_info_, 0, 1);
    // The columns share the width 3 to 2, but the picture box stops growing at its maximum of 500
    // px.
    grade_imagem_->setColumnStretch(0, 3);
    grade_imagem_->setColumnStretch(1, 2);
  }
  // The rest needs a scroll area that already holds the page.
  if (!rolagem_ || !rolagem_->widget()) return;
  // Laid out again at once from the rearranged block up, at the height the new arrangement asks
  // for: left to the posted layout requests, the card kept the old arrangement's height.
  for (QWidget* w = grade_imagem_->parentWidget(); w && w != rolagem_->viewport();
       w = w->parentWidget()) {
    if (w->layout()) {
      w->layout()->invalidate();
      w->layout()->activate();
    }
    w->updateGeometry();
  }
  // The page takes the visible width and the greater of two heights: the visible one, or the one
  // its wrapped texts need at that width. This way a short page still fills the window and a long
  // one can scroll.
  QWidget* conteudo = rolagem_->widget();
  const int largura_conteudo = rolagem_->viewport()->width();
  conteudo->resize(largura_conteudo, std::max(rolagem_->viewport()->height(),
                                              conteudo->heightForWidth(largura_conteudo)));
}

// Follows the page by rows, left to right and top to bottom, and ends with the two buttons. Moving
// a field in montar() means moving it here too, or Tab will jump around.
std::vector<QWidget*> JanelaPerfilEquipamento::ordem_tab() const {
  return {fabricante_,    modelo_,      capacidade_,  serie_,           ano_,
          identificacao_, local_,       certificado_, data_calibracao_, validade_,
          laboratorio_,   observacoes_, cancelar_,    salvar_};
}

void JanelaPerfilEquipamento::preencher(const Json& perfil) {
  fabricante_->setText(texto_perfil(perfil, "fabricante"));
  mostrar_na_lista(modelo_, texto_perfil(perfil, "modelo"));
  // A profile without a capacity, or with one that ler_numero() gives no value for, shows 100 tf.
  const std::optional<double> capacidade =
      perfil.contains("capacidade_tf") ? ler_numero(perfil["capacidade_tf"]) : std::nullopt;
  mostrar_na_lista(capacidade_,
                   capacidade ? texto_capacidade(*capacidade) : QStringLiteral("100 tf"));
  serie_->setText(texto_perfil(perfil, "numero_serie"));
  ano_->setText(texto_perfil(perfil, "ano_fabricacao"));
  identificacao_->setText(texto_perfil(perfil, "identificacao_interna"));
  local_->setText(texto_perfil(perfil, "local_instalacao"));
  certificado_->setText(texto_perfil(perfil, "certificado_calibracao_numero"));
  data_calibracao_->setText(texto_perfil(perfil, "certificado_calibracao_data"));
  validade_->setText(texto_perfil(perfil, "certificado_calibracao_validade"));
  laboratorio_->setText(texto_perfil(perfil, "laboratorio_calibracao"));
  observacoes_->setText(texto_perfil(perfil, "observacoes"));
  // Setting the list from code does not raise the signal that refreshes the picture, so it is
  // asked for here.
  atualizar_imagem();
}

// A model with a known capacity overwrites the capacity list; for another text the list keeps its
// value. The user can still pick a different capacity afterwards, and that choice is the one
// saved.
void JanelaPerfilEquipamento::escolher_modelo(const QString& modelo) {
  mostrar_na_lista(modelo_, modelo);
  if (const std::optional<double> c = capacidade_modelo(modelo.trimmed()))
    mostrar_na_lista(capacidade_, texto_capacidade(*c));
  atualizar_imagem();
}

// Reads the model from the list, so the list must be set before the call. The capacity line shows
// the model's own figure from capacidade_modelo() and can differ from the capacity chosen in the
// form; it is blank when the model has none.
void JanelaPerfilEquipamento::atualizar_imagem() {
  const QString modelo = modelo_->currentText().trimmed();
  nome_modelo_->setText(modelo.isEmpty() ? QStringLiteral("Prensa KDX") : modelo);
  const std::optional<double> capacidade = capacidade_modelo(modelo);
  linha_capacidade_->setText(
      capacidade
          ? QStringLiteral("CAPACIDADE NOMINAL · %1 tf").arg(formatar_virgula(*capacidade, 0))
          : QString());
  const QString caminho = caminho_imagem_modelo(modelo, pastas_imagens_);
  const QImage imagem = caminho.isEmpty()
                            ? QImage()
                            : carregar_imagem_modelo(modelo, IMAGEM_W, IMAGEM_H, pastas_imagens_);
  // A null image covers both cases, no file found for the model and a file that could not be
  // loaded, so both lead to the message with the recommended file name.
  if (!imagem.isNull()) {
    quadro_->definir_imagem(imagem);
    pintar(linha_arquivo_,
           QStringLiteral("Imagem carregada: %1").arg(QFileInfo(caminho).fileName()),
           COR_TEXTO_SECUNDARIO);
  } else {
    // The previous model's picture has to be cleared, or it would remain on display and hide the
    // text set next.
    quadro_->definir_imagem(QImage());
    quadro_->definir_texto(
        QStringLiteral("IMAGEM NÃO ENCONTRADA\n\nAdicione a foto do modelo nos assets."));
    pintar(linha_arquivo_,
           QStringLiteral("Nome recomendado: %1").arg(nome_arquivo_imagem_recomendado(modelo)),
           COR_AMARELO);
  }
}

// Copies the form into a new record with the spaces around each text removed. An empty
// manufacturer or model gets a default, while the other texts are stored empty. The capacity here
// is only a placeholder, so the record is not ready to be written until salvar() replaces it.
Json JanelaPerfilEquipamento::registro() const {
  auto t = [](const QLineEdit* e) { return e->text().trimmed().toStdString(); };
  Json r = Json::object();
  const QString fabricante = fabricante_->text().trimmed();
  r["fabricante"] = fabricante.isEmpty() ? std::string("KDX Zezadodid") : fabricante.toStdString();
  const QString modelo = modelo_->currentText().trimmed();
  r["modelo"] = modelo.isEmpty() ? std::string("TRL 100t") : modelo.toStdString();
  r["capacidade_tf"] = 0.0;  // set by salvar() from the capacity field
  r["numero_serie"] = t(serie_);
  r["ano_fabricacao"] = t(ano_);
  r["identificacao_interna"] = t(identificacao_);
  r["local_instalacao"] = t(local_);
  r["certificado_calibracao_numero"] = t(certificado_);
  r["certificado_calibracao_data"] = t(data_calibracao_);
  r["certificado_calibracao_validade"] = t(validade_);
  r["laboratorio_calibracao"] = t(laboratorio_);
  r["observacoes"] = t(observacoes_);
  return r;
}

// The checks run before anything is written, and a false return leaves the window open with the
// typed values intact. Only the serial number and the capacity can stop the save at this stage;
// the dates are passed on as typed.
bool JanelaPerfilEquipamento::salvar() {
  if (serie_->text().trimmed().isEmpty()) {
    avisar(this, TITULO_MENSAGENS, QStringLiteral("Informe o número de série da prensa."));
    serie_->setFocus();
    return false;
  }
  // The list shows the unit with the number: "100 tf" becomes "100 " and, trimmed, converts to
  // 100.0.
  QString texto_cap = capacidade_->currentText();
  texto_cap.remove(QStringLiteral("tf"));
  bool ok = false;
  const double capacidade = texto_cap.trimmed().toDouble(&ok);
  // The conversion also accepts texts such as "inf" and "nan", which is why a successful result is
  // still tested for being finite.
  if (!ok || !std::isfinite(capacidade)) {
    avisar(this, TITULO_MENSAGENS, QStringLiteral("Capacidade nominal inválida."));
    return false;
  }
  Json perfil = registro();
  perfil["capacidade_tf"] = capacidade;

  // Declared outside the try block so the callback can receive it after the save, in a separate
  // try. A failure in the callback is then not reported as a failed save.
  Json gravado;
  try {
    gravado = salvar_perfil(perfil, caminho_perfil_);
  } catch (const PerfilEquipamentoErro& e) {
    avisar(this, TITULO_MENSAGENS,
           QStringLiteral("Não foi possível salvar o perfil.\n\nErro: %1").arg(e.mensagem()),
           TipoDialogo::Erro);
    return false;
  }
  // The callback is optional. By now the profile is written, so an exception from it only produces
  // a warning, and the method goes on to the success message and closes.
  if (ao_salvar_) {
    try {
      ao_salvar_(gravado);
    } catch (const std::exception& e) {
      avisar(this, TITULO_MENSAGENS,
             QStringLiteral("O perfil foi salvo, mas a tela principal não conseguiu ser "
                            "atualizada imediatamente.\n\n%1")
                 .arg(QString::fromUtf8(e.what())));
    }
  }
  avisar(this, TITULO_MENSAGENS, QStringLiteral("Perfil da prensa salvo com sucesso."),
         TipoDialogo::Informacao);
  // Closing comes after the message, which uses this window as its parent.
  accept();
  return true;
}

// A positive count moves down the page and a negative one up. The bar limits the value to its
// range, so going past either end does no harm.
void JanelaPerfilEquipamento::rolar(int unidades) {
  QScrollBar* barra = rolagem_->verticalScrollBar();
  barra->setValue(barra->value() + unidades * barra->singleStep());
}

// Handles two unrelated cases: wheel turns over the page or the two lists, and keys released in
// the date fields. Other events go on to the base class.
bool JanelaPerfilEquipamento::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() == QEvent::Wheel &&
      (alvo == rolagem_->viewport() || alvo == modelo_ || alvo == capacidade_)) {
    const int delta = static_cast<QWheelEvent*>(evento)->angleDelta().y();
    if (delta != 0) rolar(UNIDADES_POR_NOTCH * unidades_rolagem(delta));
    // The event stops here even when there was no vertical movement; otherwise a list would change
    // its value or the scroll area would scroll a second time.
    return true;
  }
  // On release the typed character is already in the field, so the mask works on the whole text.
  // The event is not consumed.
  if (evento->type() == QEvent::KeyRelease && (alvo == data_calibracao_ || alvo == validade_)) {
    auto* campo = static_cast<QLineEdit*>(alvo);
    const QString mascarado = mascara_data(campo->text());
    // The text is replaced only when the mask changes it, as when 11082026 becomes 11/08/2026.
    // Without this test, moving through a finished date with the arrow keys would send the cursor
    // to the end at each release.
    if (mascarado != campo->text()) {
      campo->setText(mascarado);
      campo->setCursorPosition(int(mascarado.size()));
    }
  }
  return QDialog::eventFilter(alvo, evento);
}

void JanelaPerfilEquipamento::resizeEvent(QResizeEvent* evento) {
  QDialog::resizeEvent(evento);
  // The width compared with the limit is that of the whole window, not of the scroll area's
  // visible part.
  aplicar_layout(evento->size().width());
}

void JanelaPerfilEquipamento::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  // A window can be shown again, for instance after being minimised. The flag keeps the user's
  // scroll position and focus from being reset then; the first showing starts at the top, in the
  // serial number, which cannot be left empty.
  if (!primeira_exibicao_) return;
  primeira_exibicao_ = false;
  rolagem_->verticalScrollBar()->setValue(0);
  serie_->setFocus();
}

// Returns at once, without waiting for the user, so the result arrives through `ao_salvar`. The
// window deletes itself on closing, and the returned pointer must not be used after that. A null
// `pai` gives a window without an owner.
JanelaPerfilEquipamento* abrir_janela_perfil_equipamento(
    QWidget* pai, JanelaPerfilEquipamento::AoSalvar ao_salvar) {
  QWidget* dono = pai ? pai->window() : nullptr;
  auto* janela = new JanelaPerfilEquipamento(dono, std::move(ao_salvar));
  janela->setAttribute(Qt::WA_DeleteOnClose);
  // Modality has to be set before show() to take effect; it blocks input to the application's
  // other windows while this one is open.
  janela->setWindowModality(Qt::ApplicationModal);
  const GeometriaJanela g = geometria_janela_perfil_equipamento(area_util_da_janela(dono));
  janela->setMinimumSize(g.largura_minima, g.altura_minima);
  janela->resize(g.largura, g.altura);
  janela->move(g.x, g.y);
  janela->show();
  janela->raise();
  janela->activateWindow();
  return janela;
}

}  // namespace korva
