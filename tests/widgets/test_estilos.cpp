// The application-wide styles, and the rounded widgets and building blocks living under them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>

#include "base/paleta.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

// Brings a palette string to the lower-case form QColor::name() gives, so it can be compared as
// text with a grabbed pixel: "#2B333C" becomes "#2b333c".
QString nome(const char* cor) { return QColor(cor).name(); }

// Whether any pixel of `r` in `img` has colour `cor`.
bool tem_cor(const QImage& img, const QRect& r, const char* cor) {
  // The match is exact, so text counts as found only if at least one of its pixels has the full
  // colour; blended edge pixels do not match.
  const QColor alvo(cor);
  // QRect::bottom() and right() are inclusive: for QRect(0, 0, 16, 16) both are 15, so <= covers
  // exactly 16 rows and columns.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixelColor(x, y) == alvo) return true;
  return false;
}

class Estilos : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the tests below share the same applied
  // styles and none of them has to apply them again.
  static void SetUpTestSuite() { aplicar_estilos(); }
};

TEST_F(Estilos, TabelasETitulos) {
  QTreeWidget arvore;
  arvore.setColumnCount(2);
  arvore.setHeaderLabels({"DATA", "TIPO"});
  for (int i = 0; i < 5; ++i) new QTreeWidgetItem(&arvore, {QString("0%1/05/2025").arg(i), "CP"});
  arvore.resize(400, 300);
  arvore.show();
  // Selects row 1 and leaves row 4 unselected, so one picture shows both states of a row.
  arvore.setCurrentItem(arvore.topLevelItem(1));
  // Lets the pending layout and paint events run first; sizes and pixels read earlier might not
  // yet reflect the style.
  QApplication::processEvents();

  EXPECT_EQ(arvore.visualItemRect(arvore.topLevelItem(0)).height(), 32);
  EXPECT_EQ(arvore.font().pointSize(), 9);
  EXPECT_EQ(arvore.header()->font().pointSize(), 8);
  EXPECT_TRUE(arvore.header()->font().bold());
  EXPECT_EQ(arvore.frameWidth(), 0);  // no border

  // The checks index this image with widget coordinates, which holds only at a device pixel ratio
  // of 1.
  const QImage img = arvore.grab().toImage();
  const QRect cab = arvore.header()->geometry();
  EXPECT_EQ(img.pixelColor(cab.left() + 2, cab.center().y()).name(), nome(COR_CARD_2));
  EXPECT_TRUE(tem_cor(img, cab, COR_AMARELO));  // heading text
  // visualItemRect() is relative to the viewport, but the picture covers the whole widget with its
  // header, hence the shift by the viewport's position. The point 5 pixels from the right edge
  // keeps clear of the short text in the column.
  const QRect sel =
      arvore.visualItemRect(arvore.topLevelItem(1)).translated(arvore.viewport()->pos());
  EXPECT_EQ(img.pixelColor(sel.right() - 5, sel.center().y()).name(), nome("#2B333C"));
  const QRect livre =
      arvore.visualItemRect(arvore.topLevelItem(4)).translated(arvore.viewport()->pos());
  // Row 4 is the last one, so 20 pixels below it there is only the empty background of the tree.
  EXPECT_EQ(img.pixelColor(livre.right() - 5, livre.bottom() + 20).name(), nome(COR_CARD));
  EXPECT_TRUE(tem_cor(img, livre, COR_TEXTO));

  QStandardItemModel modelo(3, 2);
  QTableView tabela;
  tabela.setModel(&modelo);
  // In a QTableView the row height comes from the vertical header's default section, so this is
  // the counterpart of the 32 pixels checked on the tree.
  EXPECT_EQ(tabela.verticalHeader()->defaultSectionSize(), 32);
}

TEST_F(Estilos, ListaSuspensa) {
  QComboBox lista;
  lista.addItems({"CP 10x20", "Bloco 14"});
  lista.resize(200, lista.sizeHint().height());
  lista.show();
  QApplication::processEvents();
  const QFontMetrics fm(lista.font());
  // The hint must hold one line of text with 7 pixels above and below it.
  EXPECT_GE(lista.sizeHint().height(), fm.height() + 2 * 7);
  const QImage img = lista.grab().toImage();
  EXPECT_EQ(img.pixelColor(0, img.height() / 2).name(), nome(COR_INPUT_BORDA));
  EXPECT_EQ(img.pixelColor(3, img.height() / 2).name(), nome(COR_INPUT));
  // The arrow box without the 1-pixel border: at a width of 200 it spans columns 179 to 198 and
  // leaves column 199 out.
  const QRect seta(img.width() - 21, 1, 20, img.height() - 2);
  EXPECT_EQ(img.pixelColor(seta.left() + 1, seta.top() + 1).name(), nome(COR_CARD_2));
  EXPECT_TRUE(tem_cor(img, seta, COR_AMARELO));
  // Columns 8 to 107 end well before the arrow box, so only the item's text can supply this
  // colour.
  EXPECT_TRUE(tem_cor(img, QRect(8, 2, 100, img.height() - 4), COR_TEXTO));
}

TEST_F(Estilos, BarraDoToolkit) {
  QScrollBar barra(Qt::Vertical);
  barra.setRange(0, 100);
  barra.setPageStep(20);
  barra.resize(16, 200);
  barra.show();
  QApplication::processEvents();
  // The value is still 0, so the thumb lies directly below the up arrow. A page step of 20 against
  // a range of 100 keeps it short enough to leave y 150 on the bare trough.
  const QImage img = barra.grab().toImage();
  EXPECT_TRUE(tem_cor(img, QRect(0, 0, 16, 16), COR_AMARELO));    // up arrow
  EXPECT_TRUE(tem_cor(img, QRect(0, 184, 16, 16), COR_AMARELO));  // down arrow
  EXPECT_EQ(img.pixelColor(8, 150).name(), nome(COR_FUNDO));      // trough
  EXPECT_TRUE(tem_cor(img, QRect(0, 16, 16, 60), COR_CARD_2));    // thumb
}

TEST_F(Estilos, WidgetsArredondadosPintamPorSiMesmos) {
  QWidget painel;
  // Gives the parent a known opaque colour, which the button's corner pixel is compared with
  // further down.
  painel.setAutoFillBackground(true);
  QPalette pal = painel.palette();
  pal.setColor(QPalette::Window, QColor(COR_CARD));
  painel.setPalette(pal);
  painel.resize(300, 250);
  BotaoArredondado* b = botao_korva(&painel, "SALVAR", {}, true, 12);
  b->setGeometry(10, 10, 120, 40);
  auto* barra = new BarraRolagemArredondada(Qt::Vertical, &painel);
  barra->setRange(0, 900);
  barra->setPageStep(100);
  barra->setGeometry(200, 10, 13, 204);
  painel.show();
  QApplication::processEvents();
  const QImage img = painel.grab().toImage();
  // The button covers y 10 to 49, so this point is in its middle column just below the top edge,
  // above the caption.
  EXPECT_EQ(img.pixelColor(70, 14).name(), nome(COR_AMARELO));
  EXPECT_EQ(img.pixelColor(10, 10).name(), nome(COR_CARD));     // corner blends into the parent
  // The bar is 13 pixels wide from x 200, so 206 is its middle column and 200 its outer edge. With
  // the value at 0 the thumb is at the top, which is why y 20 samples it and y 150 does not.
  EXPECT_EQ(img.pixelColor(206, 20).name(), nome("#3B4652"));   // thumb
  EXPECT_EQ(img.pixelColor(206, 150).name(), nome("#11151A"));  // trough
  EXPECT_EQ(img.pixelColor(200, 150).name(), nome("#0B0D10"));  // bar background
  EXPECT_EQ(barra->sizeHint().width(), 13);
}

// Pictures for a person to look at; written only when KORVA_SHOTS_DIR is set.
TEST_F(Estilos, Retratos) {
  const QString pasta = qEnvironmentVariable("KORVA_SHOTS_DIR");
  // An unset variable and one set to nothing both read as empty, so both skip the test.
  if (pasta.isEmpty()) GTEST_SKIP() << "KORVA_SHOTS_DIR not set";
  QDir().mkpath(pasta);

  QWidget tela;
  tela.setAutoFillBackground(true);
  auto* g = new QGridLayout(&tela);
  g->setContentsMargins(20, 20, 20, 20);
  QFrame* card = criar_card(&tela);
  g->addWidget(card, 0, 0);
  auto* gc = qobject_cast<QGridLayout*>(card->layout());
  criar_titulo_card(card, "AÇÕES DO ENSAIO", "Botões nos três estilos e desabilitado", 0, 4);
  auto* linha = new QWidget(card);
  auto* h = new QHBoxLayout(linha);
  h->setContentsMargins(22, 0, 22, 18);
  h->addWidget(botao_korva(linha, "VOLTAR", {}));
  h->addWidget(botao_korva(linha, "▶ INICIAR", {}, true, 14));
  h->addWidget(botao_korva(linha, "EXCLUIR", {}, false, 12, true));
  BotaoArredondado* off = botao_korva(linha, "SALVAR", {}, false, 12);
  off->setEnabled(false);
  h->addWidget(off);
  gc->addWidget(linha, 1, 0, 1, 4);
  auto* campos = new QWidget(card);
  auto* gf = new QGridLayout(campos);
  gf->setContentsMargins(22, 0, 22, 18);
  gf->setHorizontalSpacing(10);
  gf->setVerticalSpacing(8);
  criar_campo(gf, "Cliente", 0, 0)->setText("Construtora Exemplo");
  QComboBox* tipo = criar_combo_campo(gf, "Tipo", {"CP 10x20", "CP 15x30"}, 1, 0);
  tipo->setCurrentIndex(0);
  gc->addWidget(campos, 2, 0, 1, 4);
  QFrame* res = criar_card(&tela);
  g->addWidget(res, 0, 1);
  criar_titulo_card(res, "RESULTADO");
  criar_resultado(qobject_cast<QGridLayout*>(res->layout()), 1, 0, "TENSÃO", "25.31 MPa", 22);
  criar_resultado(qobject_cast<QGridLayout*>(res->layout()), 2, 0, "FORÇA", "198.77 kN", 22);
  tela.resize(900, 420);
  tela.show();
  QApplication::processEvents();
  EXPECT_TRUE(tela.grab().save(pasta + "/painel.png"));

  // Draws the top bar in a fresh window for each width, one picture each (topbar_700.png and so
  // on), so the layouts can be compared.
  for (int w : {700, 800, 1200}) {
    QWidget fundo;
    fundo.setAutoFillBackground(true);
    auto* gb = new QGridLayout(&fundo);
    gb->setContentsMargins(0, 0, 0, 0);
    criar_topbar(&fundo, "HISTÓRICO DE ENSAIOS", "", true, {}, [](QLabel* l) {
      l->setText("●  Prensa PX-100 · Série 1234 · ONLINE");
      definir_cor_label(l, COR_VERDE, COR_PAINEL);
    });
    // Row 1 takes the spare height of the 260-pixel window, so row 0 is not stretched.
    gb->setRowStretch(1, 1);
    fundo.resize(w, 260);
    fundo.show();
    QApplication::processEvents();
    EXPECT_TRUE(fundo.grab().save(pasta + QString("/topbar_%1.png").arg(w)));
  }

  QWidget rolagem;
  rolagem.setAutoFillBackground(true);
  auto* gr = new QHBoxLayout(&rolagem);
  auto* area = new QScrollArea(&rolagem);
  area->setFrameShape(QFrame::NoFrame);
  // The scroll area takes ownership of the bar and deletes the one it replaces, so the new one
  // needs no parent.
  area->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  auto* conteudo = new QWidget;
  auto* gv = new QVBoxLayout(conteudo);
  for (int i = 0; i < 30; ++i) gv->addWidget(new QLabel(QString("Linha %1").arg(i + 1)));
  // Handed over after the labels are in the layout, because QScrollArea sizes the widget when it
  // receives it. The area owns it from here on.
  area->setWidget(conteudo);
  gr->addWidget(area);
  QTreeWidget* arvore = new QTreeWidget(&rolagem);
  arvore->setHeaderLabels({"DATA", "TIPO", "MPa"});
  for (int i = 0; i < 30; ++i)
    new QTreeWidgetItem(arvore,
                        {QString("%1/05/2025").arg(i + 1, 2, 10, QChar('0')), "CP 10x20", "25,31"});
  arvore->setCurrentItem(arvore->topLevelItem(2));
  gr->addWidget(arvore);
  rolagem.resize(700, 300);
  rolagem.show();
  QApplication::processEvents();
  // Scrolled only after the window was shown and laid out: before that the bar has no range yet
  // and would clamp 200.
  area->verticalScrollBar()->setValue(200);
  EXPECT_TRUE(rolagem.grab().save(pasta + "/rolagem.png"));
}

}  // namespace
}  // namespace korva
