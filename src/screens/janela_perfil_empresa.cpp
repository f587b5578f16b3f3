/*
 * Builds the dialog in which the user edits the company profile, from the fields and two pictures
 * to the write on disk and the hand-over to a callback. The build methods create widgets and empty
 * grids, and posicionar puts the widgets into those grids for the current width, so nothing shows
 * properly until aplicar_layout has run. Picked pictures wait in memory beside the path they will
 * have, and salvar passes them on together with the field texts. Width changes come in through the
 * viewport's resize events, or the window's own before it is shown, and end in relayout, which
 * sets the page's height.
 */
#include "screens/janela_perfil_empresa.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <tuple>

#include "base/paleta.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/geometria_janela.h"
#include "widgets/rotulos.h"

namespace korva {

namespace pe = perfil_empresa;

namespace {

// Below 780 px the fields form one column and the previews go above their buttons; below 610 px
// the select and remove buttons stack as well. Since 610 is less than 780, a stacked layout is
// also a one-column layout, and posicionar has just three arrangements to deal with.
constexpr int LARGURA_UMA_COLUNA = 780;
constexpr int LARGURA_BOTOES_EMPILHADOS = 610;
// Affects the side margins alone, 18 px below this width and 30 px from it on, so crossing it does
// not move any widget to another cell.
constexpr int LARGURA_MARGEM_ESTREITA = 680;

const QSize PREVIEW_LOGO(250, 150);
// The picture limits must stay inside the box less its 6 px margins: a 250 x 150 box leaves 238 x
// 138 for a logo of at most 210 x 112, and a 240 x 110 box leaves 228 x 98 for a signature of at
// most 205 x 58.
const QSize LIMITE_LOGO(210, 112);
const QSize PREVIEW_ASSINATURA(240, 110);
const QSize LIMITE_ASSINATURA(205, 58);

const QString TITULO_PERFIL = QStringLiteral("Perfil da empresa");
// Qt splits the filters at the double semicolon. The last one lets a file of any type be picked,
// so the import in selecionar has to be ready to fail.
const QString FILTROS_IMAGEM = QStringLiteral(
    "Imagens (*.png *.jpg *.jpeg *.webp *.bmp);;PNG (*.png);;"
    "JPEG (*.jpg *.jpeg);;Todos os arquivos (*.*)");

// One selector shared by the whole process, returned by reference so that
// definir_seletor_arquivo_imagem can replace it in place. As a local static it is built on first
// use, whatever the order in which other globals are initialised.
SeletorArquivo& seletor_instalado() {
  static SeletorArquivo seletor;
  return seletor;
}

// An installed selector takes the place of Qt's file dialog; an empty std::function tests false
// and falls through to it. Either way an empty result means that nothing was chosen.
QString escolher_arquivo(QWidget* pai, const QString& titulo) {
  if (const SeletorArquivo& s = seletor_instalado()) return s(pai, titulo, FILTROS_IMAGEM);
  return QFileDialog::getOpenFileName(pai, titulo, QString(), FILTROS_IMAGEM);
}

// The content scrolls instead of squeezing its rows.
void fixar_altura(QWidget* w) { w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

// Deleting an item taken from a layout frees the item, not its widget, which stays a child of its
// parent and can be added again. A grid keeps its column count after it is emptied, so the old
// stretches have to be zeroed: otherwise the footer's stretch on column 0 from the narrow
// arrangement would remain in the wide one and shift the buttons.
void esvaziar(QGridLayout* g) {
  while (g->count() > 0) delete g->takeAt(0);
  for (int c = 0; c < g->columnCount(); ++c) g->setColumnStretch(c, 0);
}

QLabel* texto_quebravel(QWidget* pai, const QString& texto, const QFont& f, const char* cor) {
  QLabel* l = rotulo_quebravel(pai, f, cor);
  l->setText(texto);
  return l;
}

// The small minimum width lets two fields side by side shrink with the window instead of forcing
// the page wider than the viewport.
QLineEdit* entrada_perfil(QWidget* pai) {
  auto* e = new QLineEdit(pai);
  e->setFont(fonte(10));
  e->setMinimumWidth(48);
  e->setStyleSheet(
      QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
                     " padding: 6px 8px; selection-background-color: %5; selection-color: %2; }"
                     "QLineEdit:focus { border-color: %4; }")
          .arg(COR_INPUT, COR_TEXTO, COR_INPUT_BORDA, COR_AMARELO, COR_LINHA_SELECIONADA));
  return e;
}

// The window's buttons: yellow for the main action of a block, a lighter face for the others so
// they stand out from the cards and the signature box alike.
BotaoArredondado* botao(QWidget* pai, const QString& texto, std::function<void()> comando,
                        bool primario, int largura) {
  BotaoArredondado* b = botao_korva(pai, texto, std::move(comando), primario, largura);
  if (primario) {
    b->setBg(QColor(COR_AMARELO));
    b->setActiveBackground(QColor(COR_AMARELO_HOVER));
  } else {
    b->setBg(QColor(COR_BORDA_PERFIL));
    b->setActiveBackground(QColor(COR_INPUT_BORDA));
    b->setFg(QColor(COR_TEXTO));
    b->setActiveForeground(QColor(COR_TEXTO));
  }
  return b;
}

// A card of the window: its face and border, a title and a subtitle that wraps.
QFrame* card(QWidget* pai, const QString& titulo, const QString& subtitulo, QVBoxLayout*& corpo,
             std::vector<QLabel*>& subtitulos) {
  auto* c = new QuadroPintado(pai, COR_CARD_PERFIL, COR_BORDA_PERFIL);
  fixar_altura(c);
  corpo = new QVBoxLayout(c);
  corpo->setContentsMargins(24, 20, 24, 22);
  corpo->setSpacing(4);
  corpo->addWidget(rotulo(c, titulo, fonte(11, true), COR_AMARELO));
  QLabel* sub = texto_quebravel(c, subtitulo, fonte(9), COR_TEXTO_SECUNDARIO);
  subtitulos.push_back(sub);
  // A label narrower than its row (its wrap width) sits on the left, not centred.
  corpo->addWidget(sub, 0, Qt::AlignLeft);
  corpo->addSpacing(12);
  return c;
}

// A picture preview: a fixed box in the inputs' colours with the picture (or the placeholder)
// centred in it.
QWidget* caixa_preview(QWidget* pai, QSize tamanho, QLabel*& imagem) {
  auto* caixa = new QuadroPintado(pai, COR_INPUT, COR_INPUT_BORDA);
  caixa->setFixedSize(tamanho);
  auto* v = new QVBoxLayout(caixa);
  v->setContentsMargins(6, 6, 6, 6);
  imagem = new QLabel(caixa);
  imagem->setAlignment(Qt::AlignCenter);
  imagem->setFont(fonte(10, true));
  definir_cor_label(imagem, COR_TEXTO_SECUNDARIO);
  v->addWidget(imagem);
  return caixa;
}

// Without the replacement, a system that does not use backslashes as separators would take the
// whole of "pasta\\logo.png" as the name instead of "logo.png".
QString nome_arquivo(const QString& caminho) {
  // Paths stored on Windows carry backslashes.
  return QFileInfo(QString(caminho).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

// An information line: the whole text is kept for the tooltip and for a later width, and shown
// shortened in the middle when a long file name does not fit.
void mostrar_info(QLabel* l, const QString& texto, const char* cor) {
  l->setProperty("texto_completo", texto);
  definir_cor_label(l, cor);
  // A label without a limit reports QWIDGETSIZE_MAX, as happens while the constructor fills the
  // window before its first layout. The text then goes in whole, and reajustar_info shortens it
  // once the width is known.
  const int largura = l->maximumWidth();
  const QString visivel = largura < QWIDGETSIZE_MAX
                              ? l->fontMetrics().elidedText(texto, Qt::ElideMiddle, largura)
                              : texto;
  l->setText(visivel);
  l->setToolTip(visivel == texto ? QString() : dica_em_texto(texto));
}

// Shortens from the stored full text, not from what the label shows, so that a window made wider
// again gets back the characters cut earlier. The tooltip is set only while something is cut.
void reajustar_info(QLabel* l, int largura) {
  l->setMaximumWidth(largura);
  const QString texto = l->property("texto_completo").toString();
  const QString visivel = l->fontMetrics().elidedText(texto, Qt::ElideMiddle, largura);
  l->setText(visivel);
  l->setToolTip(visivel == texto ? QString() : dica_em_texto(texto));
}

}  // namespace

void definir_seletor_arquivo_imagem(SeletorArquivo seletor) {
  seletor_instalado() = std::move(seletor);
}

// Centres a window of at most 1040 x 760 in the usable area, keeping back 28 px of width and 78 px
// of height. For an area of 1920 x 1040 at the origin the result is 1040 x 760 at (440, 140); for
// 1024 x 600 it is 996 x 522 at (14, 39).
GeometriaJanela geometria_janela_perfil_empresa(const plataforma::Retangulo& area) {
  const int util_w = std::max(520, area.direita - area.esquerda);
  const int util_h = std::max(360, area.base - area.topo);
  GeometriaJanela g;
  g.largura = std::min(1040, std::max(520, util_w - 28));
  g.altura = std::min(760, std::max(360, util_h - 78));
  // Never negative: the size never exceeds the usable area.
  g.x = area.esquerda + std::max(8, (util_w - g.largura) / 2);
  g.y = area.topo + std::max(8, (util_h - g.altura) / 2);
  g.largura_minima = std::min(520, g.largura);
  g.altura_minima = std::min(360, g.altura);
  return g;
}

// The order matters: montar creates the widgets that preencher writes to, and aplicar_layout needs
// both, since it puts the widgets into their grids and shortens the picture names already stored
// in the labels.
JanelaPerfilEmpresa::JanelaPerfilEmpresa(QWidget* pai, AoSalvar ao_salvar, QString pasta_dados)
    : QDialog(pai), ao_salvar_(std::move(ao_salvar)), pasta_dados_(std::move(pasta_dados)) {
  setWindowTitle(QStringLiteral("KDX Korva · Perfil da Empresa"));
  setModal(false);
  preencher_fundo(this, COR_FUNDO);
  montar();
  preencher(pe::carregar_perfil(pasta_dados_));
  aplicar_layout(width());
}

void JanelaPerfilEmpresa::montar() {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  rolagem_->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control, never to the page
  v->addWidget(rolagem_);
  // Created without a parent because setWidget hands the page over to the scroll area, which then
  // owns it.
  pagina_ = new QWidget;
  rolagem_->setWidget(pagina_);
  auto* p = new QVBoxLayout(pagina_);
  p->setContentsMargins(margem_, 22, margem_, 26);
  p->setSpacing(16);
  p->addWidget(montar_cabecalho(pagina_));
  p->addWidget(montar_card_identidade(pagina_));
  p->addWidget(montar_card_organizacao(pagina_));
  p->addWidget(montar_card_responsavel(pagina_));
  p->addWidget(montar_aviso(pagina_));
  p->addWidget(montar_rodape(pagina_));
  // The blocks have a fixed vertical policy, so this stretch takes the spare height when the
  // viewport is taller than the content.
  p->addStretch(1);

  // The order a person reads the page in, whatever the arrangement.
  std::vector<QWidget*> ordem = {sel_logo_, rem_logo_};
  for (const CampoPerfil& c : campos_org_) ordem.push_back(c.entrada);
  for (const CampoPerfil& c : campos_resp_) ordem.push_back(c.entrada);
  for (QWidget* w : {static_cast<QWidget*>(sel_assinatura_), static_cast<QWidget*>(rem_assinatura_),
                     static_cast<QWidget*>(cancelar_), static_cast<QWidget*>(salvar_)})
    ordem.push_back(w);
  // setTabOrder links one pair at a time, so the chain has to be built from first to last.
  // Rearranging the grids later does not touch it, because the widgets stay the same.
  for (std::size_t i = 1; i < ordem.size(); ++i) setTabOrder(ordem[i - 1], ordem[i]);

  // Both objects need the filter: the wheel may turn over the page or over the bar, and the
  // viewport also reports the width the layout depends on.
  rolagem_->viewport()->installEventFilter(this);
  rolagem_->verticalScrollBar()->installEventFilter(this);
  // textEdited fires for the user's edits and not for setText, so writing the masked text back
  // does not call this again, and a profile loaded by preencher is shown as stored. The cursor is
  // set last because setText moves it.
  connect(campo("cnpj"), &QLineEdit::textEdited, this, [this] {
    // Re-masked on every edit, the cursor at the end whenever the text changed.
    QLineEdit* e = campo("cnpj");
    const pe::CampoCnpj r = pe::mascarar_cnpj_digitado(e->text(), e->cursorPosition());
    if (r.texto != e->text()) e->setText(r.texto);
    e->setCursorPosition(r.cursor);
  });
}

// Title, subtitle and badge are created as children of the row but not yet added to its grid;
// posicionar does that, because the badge goes beside the title or below it depending on the
// width.
QWidget* JanelaPerfilEmpresa::montar_cabecalho(QWidget* pai) {
  auto* w = new QWidget(pai);
  fixar_altura(w);
  grade_cabecalho_ = new QGridLayout(w);
  grade_cabecalho_->setContentsMargins(0, 0, 0, 0);
  grade_cabecalho_->setHorizontalSpacing(18);
  grade_cabecalho_->setVerticalSpacing(4);
  titulo_ = rotulo(w, QStringLiteral("PERFIL DA EMPRESA"), fonte(22, true), COR_TEXTO);
  subtitulo_ = texto_quebravel(
      w,
      QStringLiteral(
          "Identidade da organização que opera o KDX Korva e emite os relatórios de ensaio."),
      fonte(9), COR_TEXTO_SECUNDARIO);
  badge_ = rotulo(w, QStringLiteral("EMISSOR DO LAUDO"), fonte(8, true), COR_AMARELO, COR_PAINEL);
  badge_->setContentsMargins(12, 7, 12, 7);
  badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return w;
}

QWidget* JanelaPerfilEmpresa::montar_card_identidade(QWidget* pai) {
  QVBoxLayout* corpo = nullptr;
  QFrame* c = card(pai, QStringLiteral("IDENTIDADE VISUAL"),
                   QStringLiteral("Este logo será utilizado futuramente no cabeçalho dos laudos "
                                  "emitidos pelo KDX Korva."),
                   corpo, subtitulos_cards_);
  // The picture box and its actions share a grid of their own, so posicionar can put them side by
  // side or one above the other without touching the card's title and subtitle.
  auto* area = new QWidget(c);
  fixar_altura(area);
  grade_logo_ = new QGridLayout(area);
  grade_logo_->setContentsMargins(0, 0, 0, 0);
  grade_logo_->setHorizontalSpacing(22);
  grade_logo_->setVerticalSpacing(14);
  caixa_logo_ = caixa_preview(area, PREVIEW_LOGO, preview_logo_);

  acoes_logo_ = new QWidget(area);
  auto* a = new QVBoxLayout(acoes_logo_);
  a->setContentsMargins(0, 0, 0, 0);
  a->setSpacing(6);
  a->addWidget(rotulo(acoes_logo_, QStringLiteral("LOGO DA EMPRESA"), fonte(10, true), COR_TEXTO));
  dica_logo_ = texto_quebravel(
      acoes_logo_, QStringLiteral("Preferencialmente PNG com fundo transparente e boa resolução."),
      fonte(9), COR_TEXTO_SECUNDARIO);
  a->addWidget(dica_logo_, 0, Qt::AlignLeft);
  a->addSpacing(6);
  auto* botoes = new QWidget(acoes_logo_);
  grade_botoes_logo_ = new QGridLayout(botoes);
  grade_botoes_logo_->setContentsMargins(0, 0, 0, 0);
  grade_botoes_logo_->setSpacing(10);
  sel_logo_ = botao(
      botoes, QStringLiteral("SELECIONAR LOGO"), [this] { selecionar_logo(); }, true, 18);
  rem_logo_ = botao(
      botoes, QStringLiteral("REMOVER"), [this] { remover_logo(); }, false, 10);
  a->addWidget(botoes);
  // Starts empty and gets its text from mostrar_imagem, which preencher calls before the window is
  // shown.
  info_logo_ = rotulo(acoes_logo_, QString(), fonte(8), COR_TEXTO_SECUNDARIO);
  a->addWidget(info_logo_, 0, Qt::AlignLeft);
  corpo->addWidget(area);
  return c;
}

QWidget* JanelaPerfilEmpresa::montar_card_organizacao(QWidget* pai) {
  QVBoxLayout* corpo = nullptr;
  QFrame* c = card(pai, QStringLiteral("DADOS DA ORGANIZAÇÃO"),
                   QStringLiteral("A empresa abaixo será considerada a emissora dos relatórios. O "
                                  "cliente do ensaio continuará sendo cadastrado separadamente em "
                                  "cada teste."),
                   corpo, subtitulos_cards_);
  auto* area = new QWidget(c);
  fixar_altura(area);
  grade_org_ = new QGridLayout(area);
  grade_org_->setContentsMargins(0, 0, 0, 0);
  grade_org_->setHorizontalSpacing(18);
  grade_org_->setVerticalSpacing(12);
  // Each key serves three times: campo finds the entry by it, preencher reads that value from the
  // profile and salvar writes it back. The order of the list is also the tab order and the order
  // in which the grid is filled, row by row.
  const std::pair<const char*, const char*> lista[] = {
      {"nome_fantasia", "Nome fantasia *"},
      {"razao_social", "Razão social"},
      {"cnpj", "CNPJ"},
      {"telefone", "Telefone"},
      {"email", "E-mail"},
      {"endereco", "Endereço"},
      {"cidade", "Cidade"},
      {"uf", "UF"},
  };
  for (const auto& [chave, texto] : lista) {
    auto* bloco = new QWidget(area);
    fixar_altura(bloco);
    auto* b = new QVBoxLayout(bloco);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(5);
    b->addWidget(
        rotulo(bloco, QString::fromUtf8(texto).toUpper(), fonte(8, true), COR_TEXTO_SECUNDARIO));
    QLineEdit* e = entrada_perfil(bloco);
    if (std::string_view(chave) == "uf") {
      // Room for three of the widest letters plus 26 px, of which the style sheet takes 18: 8 px
      // of padding and 1 px of border on either side.
      e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 26);
      b->addWidget(e, 0, Qt::AlignLeft);
    } else {
      b->addWidget(e);
    }
    campos_org_.push_back({chave, bloco, e});
  }
  corpo->addWidget(area);
  return c;
}

QWidget* JanelaPerfilEmpresa::montar_card_responsavel(QWidget* pai) {
  QVBoxLayout* corpo = nullptr;
  QFrame* c = card(pai, QStringLiteral("RESPONSÁVEL / IDENTIFICAÇÃO TÉCNICA"),
                   QStringLiteral("Campos opcionais para identificar a pessoa responsável pela "
                                  "operação ou futura assinatura do relatório."),
                   corpo, subtitulos_cards_);
  auto* area = new QWidget(c);
  fixar_altura(area);
  grade_resp_ = new QGridLayout(area);
  grade_resp_->setContentsMargins(0, 0, 0, 0);
  grade_resp_->setHorizontalSpacing(18);
  grade_resp_->setVerticalSpacing(12);
  // These entries work like the organisation's, in a list of their own so that they fill a
  // separate grid; campo, preencher and salvar go through both lists.
  const std::pair<const char*, const char*> lista[] = {
      {"responsavel", "Responsável"},
      {"cargo", "Cargo / função"},
      {"registro_profissional", "Registro profissional"},
  };
  for (const auto& [chave, texto] : lista) {
    auto* bloco = new QWidget(area);
    fixar_altura(bloco);
    auto* b = new QVBoxLayout(bloco);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(5);
    b->addWidget(
        rotulo(bloco, QString::fromUtf8(texto).toUpper(), fonte(8, true), COR_TEXTO_SECUNDARIO));
    QLineEdit* e = entrada_perfil(bloco);
    b->addWidget(e);
    campos_resp_.push_back({chave, bloco, e});
  }
  corpo->addWidget(area);
  corpo->addSpacing(16);

  // The signature box is a frame inside the card, and its 18 px side margins are the 36 px that
  // ajustar_quebras takes off the width for the signature's texts.
  auto* caixa = new QuadroPintado(c, COR_SUPERFICIE_PERFIL, COR_BORDA_PERFIL);
  fixar_altura(caixa);
  grade_assinatura_ = new QGridLayout(caixa);
  grade_assinatura_->setContentsMargins(18, 16, 18, 16);
  grade_assinatura_->setHorizontalSpacing(22);
  grade_assinatura_->setVerticalSpacing(14);
  caixa_assinatura_ = caixa_preview(caixa, PREVIEW_ASSINATURA, preview_assinatura_);
  acoes_assinatura_ = new QWidget(caixa);
  auto* a = new QVBoxLayout(acoes_assinatura_);
  a->setContentsMargins(0, 0, 0, 0);
  a->setSpacing(6);
  a->addWidget(
      rotulo(acoes_assinatura_, QStringLiteral("ASSINATURA GRÁFICA"), fonte(10, true), COR_TEXTO));
  dica_assinatura_ = texto_quebravel(
      acoes_assinatura_,
      QStringLiteral("Opcional. Esta imagem será exibida no laudo acima da identificação do "
                     "responsável."),
      fonte(9), COR_TEXTO_SECUNDARIO);
  a->addWidget(dica_assinatura_, 0, Qt::AlignLeft);
  a->addSpacing(6);
  auto* botoes = new QWidget(acoes_assinatura_);
  grade_botoes_assinatura_ = new QGridLayout(botoes);
  grade_botoes_assinatura_->setContentsMargins(0, 0, 0, 0);
  grade_botoes_assinatura_->setSpacing(10);
  sel_assinatura_ = botao(
      botoes, QStringLiteral("SELECIONAR ASSINATURA"), [this] { selecionar_assinatura(); }, true,
      22);
  rem_assinatura_ = botao(
      botoes, QStringLiteral("REMOVER"), [this] { remover_assinatura(); }, false, 10);
  a->addWidget(botoes);
  info_assinatura_ = rotulo(acoes_assinatura_, QString(), fonte(8), COR_TEXTO_SECUNDARIO);
  a->addWidget(info_assinatura_, 0, Qt::AlignLeft);
  corpo->addWidget(caixa);
  return c;
}

QWidget* JanelaPerfilEmpresa::montar_aviso(QWidget* pai) {
  auto* caixa = new QuadroPintado(pai, COR_AVISO_FUNDO, COR_AVISO_BORDA);
  fixar_altura(caixa);
  auto* v = new QVBoxLayout(caixa);
  v->setContentsMargins(20, 14, 20, 16);
  v->setSpacing(6);
  v->addWidget(rotulo(caixa, QStringLiteral("IDENTIDADE DO LAUDO"), fonte(8, true), COR_AMARELO));
  aviso_texto_ = texto_quebravel(
      caixa,
      QStringLiteral("Os dados deste perfil representam a empresa que utiliza o KDX Korva. Os "
                     "laudos individual, conjunto e personalizado utilizarão logo, assinatura "
                     "gráfica e QR Code de rastreabilidade, mantendo a KDX Zezadodid como "
                     "tecnologia do sistema."),
      fonte(9), COR_TEXTO);
  v->addWidget(aviso_texto_, 0, Qt::AlignLeft);
  return caixa;
}

// CANCELAR just rejects the dialog: pictures picked but not saved go away with the window, and
// nothing is written to disk.
QWidget* JanelaPerfilEmpresa::montar_rodape(QWidget* pai) {
  auto* w = new QWidget(pai);
  fixar_altura(w);
  grade_rodape_ = new QGridLayout(w);
  grade_rodape_->setContentsMargins(0, 4, 0, 0);
  grade_rodape_->setHorizontalSpacing(12);
  grade_rodape_->setVerticalSpacing(10);
  obrigatorio_ = rotulo(w, QStringLiteral("* Campo obrigatório"), fonte(8), COR_TEXTO_SECUNDARIO);
  cancelar_ = botao(
      w, QStringLiteral("CANCELAR"), [this] { reject(); }, false, 14);
  salvar_ = botao(
      w, QStringLiteral("SALVAR PERFIL"), [this] { salvar(); }, true, 18);
  return w;
}

// Compares the keys' contents, not their pointers, and returns nullptr for an unknown key. The
// callers here use the result for "cnpj" and "nome_fantasia" without a check, so renaming either
// one in the list means changing those calls too.
QLineEdit* JanelaPerfilEmpresa::campo(const char* chave) const {
  for (const auto* lista : {&campos_org_, &campos_resp_})
    for (const CampoPerfil& c : *lista)
      if (std::string_view(c.chave) == chave) return c.entrada;
  return nullptr;
}

void JanelaPerfilEmpresa::preencher(const Json& perfil) {
  for (const auto* lista : {&campos_org_, &campos_resp_})
    for (const CampoPerfil& c : *lista) c.entrada->setText(pe::texto_campo(perfil, c.chave));
  // The paths have to be in place before mostrar_imagem runs, since it reads them from the
  // members.
  caminho_logo_ = pe::texto_campo(perfil, "logo_path").trimmed();
  caminho_assinatura_ = pe::texto_campo(perfil, "signature_path").trimmed();
  mostrar_imagem(pe::TipoImagem::logo, false);
  mostrar_imagem(pe::TipoImagem::assinatura, false);
}

// Redraws one of the two pictures from the window's state. A picture waiting to be saved comes
// before the stored one, because its path may already have an older file behind it on disk.
void JanelaPerfilEmpresa::mostrar_imagem(pe::TipoImagem tipo, bool escolhida_agora) {
  const bool logo = tipo == pe::TipoImagem::logo;
  QLabel* preview = logo ? preview_logo_ : preview_assinatura_;
  QLabel* info = logo ? info_logo_ : info_assinatura_;
  const QString& caminho = logo ? caminho_logo_ : caminho_assinatura_;
  const auto& pendente = logo ? logo_pendente_ : assinatura_pendente_;
  const QSize limites = logo ? LIMITE_LOGO : LIMITE_ASSINATURA;

  QImage imagem;
  if (pendente) {
    imagem = pe::ajustar_para_exibicao(pendente->imagem, limites);
  } else if (!caminho.isEmpty()) {
    const QString arquivo =
        pe::resolver_caminho_imagem(caminho, pasta_dados_, caminhos::DIRETORIO_RECURSOS());
    // When the path does not resolve or the file cannot be read, imagem stays null and the
    // placeholder shows, while the line below still gives the file's name.
    if (!arquivo.isEmpty()) imagem = pe::ajustar_para_exibicao(QImage(arquivo), limites);
  }
  if (imagem.isNull()) {
    preview->setPixmap(QPixmap());
    preview->setText(logo ? QStringLiteral("SEM LOGO\nCADASTRADO")
                          : QStringLiteral("SEM ASSINATURA\nGRÁFICA"));
  } else {
    preview->setText(QString());
    preview->setPixmap(QPixmap::fromImage(imagem));
  }

  // For a picture just picked, caminho is the path it will be stored under, so the name shown is
  // that of the stored file and not of the file the user chose. Green marks it as new.
  if (caminho.isEmpty())
    mostrar_info(info,
                 logo ? QStringLiteral("Nenhum logo selecionado")
                      : QStringLiteral("Nenhuma assinatura selecionada"),
                 COR_TEXTO_SECUNDARIO);
  else
    mostrar_info(info, nome_arquivo(caminho), escolhida_agora ? COR_VERDE : COR_TEXTO_SECUNDARIO);
}

void JanelaPerfilEmpresa::selecionar_logo() { selecionar(pe::TipoImagem::logo); }
void JanelaPerfilEmpresa::selecionar_assinatura() { selecionar(pe::TipoImagem::assinatura); }
void JanelaPerfilEmpresa::remover_logo() { remover(pe::TipoImagem::logo); }
void JanelaPerfilEmpresa::remover_assinatura() { remover(pe::TipoImagem::assinatura); }

// Cancelling or a failed import returns before anything is changed, so the earlier picture and its
// path remain.
void JanelaPerfilEmpresa::selecionar(pe::TipoImagem tipo) {
  const bool logo = tipo == pe::TipoImagem::logo;
  const QString arquivo =
      escolher_arquivo(this, logo ? QStringLiteral("Selecionar logo da empresa")
                                  : QStringLiteral("Selecionar assinatura gráfica"));
  if (arquivo.isEmpty()) return;
  QString erro;
  std::optional<pe::ImagemImportada> imagem = pe::importar_imagem(arquivo, tipo, &erro);
  if (!imagem) {
    avisar(this, logo ? QStringLiteral("Logo da empresa") : QStringLiteral("Assinatura gráfica"),
           (logo ? QStringLiteral("Não foi possível importar o logo.\n\n")
                 : QStringLiteral("Não foi possível importar a assinatura.\n\n")) +
               erro,
           TipoDialogo::Erro);
    return;
  }
  // Held here until the profile is saved: the stored picture stays as it is until then.
  (logo ? logo_pendente_ : assinatura_pendente_) = std::move(*imagem);
  (logo ? caminho_logo_ : caminho_assinatura_) = pe::caminho_relativo_imagem(tipo);
  mostrar_imagem(tipo, true);
}

// Both have to be cleared: a picture left pending would be drawn again by mostrar_imagem, and a
// path left in place would be saved with the profile.
void JanelaPerfilEmpresa::remover(pe::TipoImagem tipo) {
  const bool logo = tipo == pe::TipoImagem::logo;
  // The stored file stays on disk; only the profile stops pointing at it.
  (logo ? logo_pendente_ : assinatura_pendente_).reset();
  (logo ? caminho_logo_ : caminho_assinatura_).clear();
  mostrar_imagem(tipo, false);
}

// Returns true only after the profile was written and the window accepted. A failed check, a
// refused question or a failed write leaves the window open with its contents, so the user can
// correct and try again.
bool JanelaPerfilEmpresa::salvar() {
  QLineEdit* nome = campo("nome_fantasia");
  if (nome->text().trimmed().isEmpty()) {
    avisar(this, TITULO_PERFIL, QStringLiteral("Informe o nome fantasia da empresa."));
    nome->setFocus();
    rolar_para_topo();
    return false;
  }
  QLineEdit* cnpj = campo("cnpj");
  // The formatted copy serves the check alone; the profile is built from the field's own text
  // further down. An empty CNPJ passes without a question, and one with wrong check digits is
  // saved if the user confirms.
  const QString cnpj_mascarado = pe::formatar_cnpj(cnpj->text().trimmed());
  if (!cnpj_mascarado.isEmpty() && !pe::validar_cnpj(cnpj_mascarado) &&
      !perguntar(this, QStringLiteral("CNPJ não validado"),
                 QStringLiteral("O CNPJ informado não passou na validação dos dígitos "
                                "verificadores.\n\nDeseja salvar mesmo assim?"))) {
    cnpj->setFocus();
    rolagem_->ensureWidgetVisible(cnpj, 20, 40);
    return false;
  }

  Json campos = Json::object();
  for (const auto* lista : {&campos_org_, &campos_resp_})
    for (const CampoPerfil& c : *lista) campos[c.chave] = c.entrada->text().toStdString();
  campos["logo_path"] = caminho_logo_.toStdString();
  campos["signature_path"] = caminho_assinatura_.toStdString();
  // The pending pictures are copied, not moved, so that a failed write still finds them in the
  // window for the next attempt.
  std::vector<pe::ImagemImportada> pendentes;
  if (logo_pendente_ && !caminho_logo_.isEmpty()) pendentes.push_back(*logo_pendente_);
  if (assinatura_pendente_ && !caminho_assinatura_.isEmpty())
    pendentes.push_back(*assinatura_pendente_);

  const pe::ResultadoSalvar r =
      pe::salvar_perfil(pe::montar_perfil(campos), pendentes, pasta_dados_);
  if (!r.perfil) {
    avisar(this, TITULO_PERFIL, QStringLiteral("Não foi possível salvar o perfil.\n\n") + r.erro,
           TipoDialogo::Erro);
    return false;
  }
  logo_pendente_.reset();
  assinatura_pendente_.reset();
  // The callback gets the record returned by the save, before the message appears and before the
  // window closes.
  if (ao_salvar_) ao_salvar_(*r.perfil);
  avisar(this, TITULO_PERFIL,
         QStringLiteral("Perfil da empresa salvo com sucesso.\n\nEsta organização passa a ser a "
                        "empresa emissora configurada no KDX Korva."),
         TipoDialogo::Informacao);
  // Closing comes last because a window opened by abrir_janela_perfil_empresa is deleted as a
  // result of being closed.
  accept();
  return true;
}

// Also used by salvar, since the company name it asks for is near the top and the save button is
// at the bottom of the page.
void JanelaPerfilEmpresa::rolar_para_topo() { rolagem_->verticalScrollBar()->setValue(0); }

// The wheel is handled here and goes no further, so Qt's own scrolling does not add a second
// movement. A resize is acted on and then passed on, because the scroll area still needs it.
bool JanelaPerfilEmpresa::eventFilter(QObject* alvo, QEvent* evento) {
  const bool da_rolagem = alvo == rolagem_->viewport() || alvo == rolagem_->verticalScrollBar();
  if (da_rolagem && evento->type() == QEvent::Wheel) {
    // Whole units per notch, at least one; a page that fits takes the wheel without moving.
    const int delta = static_cast<QWheelEvent*>(evento)->angleDelta().y();
    // A sideways movement has a vertical delta of zero; it is taken too but does not move the
    // page.
    QScrollBar* barra = rolagem_->verticalScrollBar();
    if (delta != 0 && barra->maximum() > barra->minimum())
      barra->setValue(barra->value() + unidades_rolagem(delta) * barra->singleStep());
    return true;
  }
  if (alvo == rolagem_->viewport() && evento->type() == QEvent::Resize)
    aplicar_layout(static_cast<QResizeEvent*>(evento)->size().width());
  return QDialog::eventFilter(alvo, evento);
}

// Qt holds back the resize event of a hidden window until just before it is shown. The viewport is
// not visible at that point, so the first arrangement for the opening size is made here.
void JanelaPerfilEmpresa::resizeEvent(QResizeEvent* evento) {
  QDialog::resizeEvent(evento);
  // Until the scroll area is shown (and reports its own resizes), the window's width stands for
  // its width.
  if (!rolagem_->viewport()->isVisible()) aplicar_layout(evento->size().width());
}

void JanelaPerfilEmpresa::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  // Once laid out at its real size: the arrangement for it, from the top of the page.
  QTimer::singleShot(0, this, [this] {
    aplicar_layout(rolagem_->viewport()->width());
    rolar_para_topo();
  });
}

// Takes the width available to the page and decides margins, wrap widths and arrangement. At 1040
// the margin is 30 and the text width 1040 - 60 - 48 = 932, where 48 is the cards' two 24 px
// sides; at 500 it is 500 - 36 - 48 = 416, in one column with stacked buttons.
void JanelaPerfilEmpresa::aplicar_layout(int largura) {
  margem_ = largura < LARGURA_MARGEM_ESTREITA ? 18 : 30;
  const int texto = std::max(260, largura - 2 * margem_ - 48);
  pagina_->layout()->setContentsMargins(margem_, 22, margem_, 26);
  const bool estreito = largura < LARGURA_UMA_COLUNA;
  const bool empilhado = largura < LARGURA_BOTOES_EMPILHADOS;
  // Widgets change cells only when a threshold is crossed, or on the first call. Dragging the
  // border from 900 to 800 px keeps the arrangement and changes just the wrap widths.
  const bool mudou = !arranjado_ || estreito != estreito_ || empilhado != empilhado_;
  estreito_ = estreito;
  empilhado_ = empilhado;
  // Runs after estreito_ is updated, because it reads that flag to know whether the preview takes
  // width away from the texts.
  ajustar_quebras(texto);
  if (mudou) {
    arranjado_ = true;
    posicionar();
  }
  // Needed even when no widget changed cells, since a new wrap width can change the number of
  // lines and with it the page's height.
  relayout();
}

// Gives the wrapping labels their maximum widths, with a floor for each so that a narrow window
// does not squeeze the text into a thin strip.
void JanelaPerfilEmpresa::ajustar_quebras(int texto) {
  subtitulo_->setMaximumWidth(std::max(250, texto - 180));
  aviso_texto_->setMaximumWidth(texto);
  dica_logo_->setMaximumWidth(std::max(230, texto - 260));
  for (QLabel* l : subtitulos_cards_) l->setMaximumWidth(std::max(240, texto - 30));
  // The signature box sits inside the card with its own 18 px sides.
  const int acoes_assinatura =
      estreito_ ? texto - 36 : texto - 36 - PREVIEW_ASSINATURA.width() - 22;
  // Side by side, the preview and the grid's 22 px gap come off the width: from 932 the logo's
  // actions get 932 - 250 - 22 = 660 and the signature's 932 - 36 - 240 - 22 = 634. If a grid's
  // spacing changes, the 22 here has to follow.
  const int acoes_logo = estreito_ ? texto : texto - PREVIEW_LOGO.width() - 22;
  dica_assinatura_->setMaximumWidth(std::max(230, acoes_assinatura));
  reajustar_info(info_logo_, std::max(200, acoes_logo));
  reajustar_info(info_assinatura_, std::max(200, acoes_assinatura));
}

// Empties the grids and fills them again for the current flags. The widgets are the same ones
// throughout, so texts, focus and tab order survive the move.
void JanelaPerfilEmpresa::posicionar() {
  esvaziar(grade_cabecalho_);
  grade_cabecalho_->addWidget(titulo_, 0, 0);
  grade_cabecalho_->addWidget(subtitulo_, 1, 0, Qt::AlignLeft);
  if (estreito_) {
    grade_cabecalho_->addWidget(badge_, 2, 0, Qt::AlignLeft | Qt::AlignTop);
  } else {
    grade_cabecalho_->addWidget(badge_, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignTop);
  }
  grade_cabecalho_->setColumnStretch(0, 1);

  esvaziar(grade_logo_);
  esvaziar(grade_assinatura_);
  if (estreito_) {
    grade_logo_->addWidget(caixa_logo_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grade_logo_->addWidget(acoes_logo_, 1, 0);
    grade_assinatura_->addWidget(caixa_assinatura_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grade_assinatura_->addWidget(acoes_assinatura_, 1, 0);
  } else {
    grade_logo_->addWidget(caixa_logo_, 0, 0, Qt::AlignTop);
    grade_logo_->addWidget(acoes_logo_, 0, 1, Qt::AlignVCenter);
    grade_assinatura_->addWidget(caixa_assinatura_, 0, 0, Qt::AlignTop);
    grade_assinatura_->addWidget(acoes_assinatura_, 0, 1, Qt::AlignVCenter);
  }
  // The spare width goes to the column with the actions: the second one when they sit beside the
  // preview, the first when they are below it.
  grade_logo_->setColumnStretch(estreito_ ? 0 : 1, 1);
  grade_assinatura_->setColumnStretch(estreito_ ? 0 : 1, 1);

  for (auto [grade, sel, rem] :
       {std::tuple{grade_botoes_logo_, sel_logo_, rem_logo_},
        std::tuple{grade_botoes_assinatura_, sel_assinatura_, rem_assinatura_}}) {
    esvaziar(grade);
    if (empilhado_) {
      grade->addWidget(sel, 0, 0);
      grade->addWidget(rem, 1, 0);
      grade->setColumnStretch(0, 1);
    } else {
      grade->addWidget(sel, 0, 0);
      grade->addWidget(rem, 0, 1);
      // Column 2 holds no widget; it takes the spare width so that the two buttons keep their own
      // size on the left.
      grade->setColumnStretch(2, 1);
    }
  }

  // Read row by row, the two columns become one.
  const int colunas = estreito_ ? 1 : 2;
  for (auto [grade, lista] :
       {std::pair{grade_org_, &campos_org_}, std::pair{grade_resp_, &campos_resp_}}) {
    esvaziar(grade);
    // The fourth field, index 3, goes to row 1, column 1 with two columns, and to row 3, column 0
    // with one.
    for (int i = 0; i < int(lista->size()); ++i)
      grade->addWidget((*lista)[std::size_t(i)].bloco, i / colunas, i % colunas, Qt::AlignTop);
    // Equal stretches give the two columns the same share of the width, whatever their contents.
    for (int c = 0; c < colunas; ++c) grade->setColumnStretch(c, 1);
  }

  esvaziar(grade_rodape_);
  if (estreito_) {
    grade_rodape_->addWidget(obrigatorio_, 0, 0, 1, 2);
    grade_rodape_->addWidget(cancelar_, 1, 0);
    grade_rodape_->addWidget(salvar_, 1, 1);
    grade_rodape_->setColumnStretch(0, 1);
    grade_rodape_->setColumnStretch(1, 1);
  } else {
    grade_rodape_->addWidget(obrigatorio_, 0, 0, Qt::AlignVCenter);
    grade_rodape_->addWidget(cancelar_, 0, 2);
    grade_rodape_->addWidget(salvar_, 0, 3);
    // The empty column 1 takes the spare width and pushes both buttons to the right edge; in the
    // narrow arrangement the buttons share the row in halves instead.
    grade_rodape_->setColumnStretch(1, 1);
  }
}

// The page is laid out again at once, from the rearranged rows up, at the height the new rows
// ask for (left to the posted layout requests, it would keep the old rows' heights for a moment).
void JanelaPerfilEmpresa::relayout() {
  // Collects the page and the widgets below it that have a layout, going no deeper where a widget
  // has none. A parent enters ordem before its children, so the reversed pass below computes the
  // inner rows first and the page last, from sizes already renewed.
  std::vector<QWidget*> pilha = {pagina_};
  std::vector<QWidget*> ordem;
  while (!pilha.empty()) {
    QWidget* w = pilha.back();
    pilha.pop_back();
    ordem.push_back(w);
    for (QObject* filho : w->children())
      if (auto* fw = qobject_cast<QWidget*>(filho); fw && fw->layout()) pilha.push_back(fw);
  }
  for (auto it = ordem.rbegin(); it != ordem.rend(); ++it) {
    (*it)->layout()->invalidate();
    (*it)->layout()->activate();
    (*it)->updateGeometry();
  }
  const int w = rolagem_->viewport()->width();
  // A viewport without a real width yet would give a meaningless height; the next layout call sets
  // it.
  if (w <= 1) return;
  int altura = pagina_->heightForWidth(w);
  // heightForWidth returns -1 when nothing in the layout depends on the width, and the size hint
  // stands in then.
  if (altura < 0) altura = pagina_->sizeHint().height();
  // The page fills at least the viewport: content of 500 px in a viewport of 700 gives a page of
  // 700, and content of 1100 gives 1100 and scrolls.
  pagina_->resize(w, std::max(rolagem_->viewport()->height(), altura));
}

// Opens the window without blocking and returns at once; the result of the edit comes through
// ao_salvar. The window deletes itself when closed, so the returned pointer is valid only until
// then.
JanelaPerfilEmpresa* abrir_janela_perfil_empresa(QWidget* pai,
                                                 JanelaPerfilEmpresa::AoSalvar ao_salvar,
                                                 QString pasta_dados) {
  auto* janela = new JanelaPerfilEmpresa(pai, std::move(ao_salvar), std::move(pasta_dados));
  janela->setAttribute(Qt::WA_DeleteOnClose);
  // Hidden until sized, so it is never seen at a wrong size or place.
  const GeometriaJanela g =
      geometria_janela_perfil_empresa(area_util_da_janela(pai ? pai->window() : janela));
  janela->resize(g.largura, g.altura);
  janela->move(g.x, g.y);
  janela->botao_selecionar_logo()->setFocus();
  janela->show();
  // Set after showing and from the actual size, so that the minimum does not exceed the size the
  // window really got.
  janela->setMinimumSize(std::min(520, janela->width()), std::min(360, janela->height()));
  janela->raise();
  janela->activateWindow();
  return janela;
}

}  // namespace korva
