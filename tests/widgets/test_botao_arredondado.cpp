/*
 * Checks a rounded push button: the size it asks for, its defaults, the colours of its resting,
 * hovered, pressed, focused and disabled states, and which pointer, key and program actions run
 * its command. Hand-built events go straight to the widget, so enter, leave and drag can be played
 * without moving the real pointer. Painting is checked by grabbing an image and comparing pixel
 * colours as text. A shared fixture puts one button on an active panel and counts command runs;
 * the window must be active before focus can be checked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

// Colours are compared as the text QColor::name() gives, lower case and without alpha: "#18202A"
// becomes "#18202a". Expected values must therefore go through nome() too, and transparency needs
// a check of its own.
QString cor_em(const QImage& img, int x, int y) { return img.pixelColor(x, y).name(); }
QString nome(const char* cor) { return QColor(cor).name(); }

// pos is in the widget's own coordinates and may lie outside it. botoes is the set of buttons
// still held after the event: the left one for a press or a drag, none for a release.
void mouse(QWidget* w, QEvent::Type tipo, QPoint pos, Qt::MouseButtons botoes) {
  QMouseEvent e(tipo, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, botoes,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void entrar(QWidget* w) {
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(w, &e);
}

void sair(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

// The font measures are passed in as plain numbers, so these results do not depend on the
// installed fonts.
TEST(BotaoArredondado, TamanhoPedidoPelasRegras) {
  struct Caso {
    int tw, lh, padx, pady;
    std::optional<int> largura, altura;
    QSize esperado;
  } casos[] = {
      {20, 15, 12, 9, {}, {}, {82, 35}},    // a short caption never goes below 82 wide
      {100, 15, 12, 9, {}, {}, {132, 35}},  // tw + 2 padx + 8
      {20, 10, 12, 9, {}, {}, {82, 34}},    // never lower than 34
      {20, 15, 12, 9, 12, {}, {110, 35}},   // 12 characters: 86 + 24
      {120, 15, 12, 9, 12, {}, {152, 35}},  // a longer caption widens it
      {20, 15, 12, 9, 20, 2, {168, 35}},    // 2 lines: lh + 12 + 8
      {20, 15, 12, 9, {}, 1, {82, 34}},     // 1 line: max(34, lh + 12)
      {20, 30, 12, 9, {}, 3, {82, 58}},     // 3 lines: lh + 12 + 16
      {20, 30, 12, 9, {}, 0, {82, 42}},     // fewer than one line counts as one
      {20, 15, 30, 20, {}, {}, {88, 57}},   // margins count
  };
  // Traced for the 12-character row: int(12 * 7.2) is 86, plus 24 gives 110, which beats both the
  // caption's 20 + 24 + 8 = 52 and the minimum of 82. The height is 15 + 2 * 9 + 2 = 35.
  for (const Caso& c : casos)
    EXPECT_EQ(BotaoArredondado::tamanho_pedido(c.tw, c.lh, c.padx, c.pady, c.largura, c.altura),
              c.esperado)
        << "tw=" << c.tw << " lh=" << c.lh;
}

TEST(BotaoArredondado, TamanhoMedidoNaFonteDoBotao) {
  struct Caso {
    QString texto;
    std::optional<int> largura, altura;
  } casos[] = {
      {"OK", 12, {}},
      {"GERAR RELATÓRIO PERSONALIZADO DO ENSAIO", 12, {}},
      {"SALVAR", {}, {}},
      {"SALVAR", 20, 2},
  };
  for (const Caso& c : casos) {
    BotaoArredondado b(c.texto);
    b.setLarguraCaracteres(c.largura);
    b.setAlturaLinhas(c.altura);
    // Measured with the button's own font, so the expected size follows whatever font the machine
    // really supplies.
    const QFontMetrics fm(b.font());
    const int tw = fm.horizontalAdvance(c.texto), lh = fm.height();
    // The 12 here and the 20 in the height below stand for the default margins: padx is 12, and 2
    // * pady + 2 is 20 for a pady of 9.
    int w = std::max(82, tw + 2 * 12 + 8);
    // The product is cut to a whole number before the 24 is added; rounding it up would give 111
    // instead of 110 for 12 characters.
    if (c.largura) w = std::max(w, int(*c.largura * 7.2) + 24);
    const int h = c.altura ? std::max(34, lh + 12 + (*c.altura - 1) * 8) : std::max(34, lh + 20);
    EXPECT_EQ(b.sizeHint(), QSize(w, h)) << c.texto.toStdString();
  }
  // The short caption really is in the 110 px case and the long one in the widened case.
  BotaoArredondado curto("OK"), longo("GERAR RELATÓRIO PERSONALIZADO DO ENSAIO");
  curto.setLarguraCaracteres(12);
  longo.setLarguraCaracteres(12);
  EXPECT_EQ(curto.sizeHint().width(), 110);
  EXPECT_GT(longo.sizeHint().width(), 110);
  EXPECT_EQ(*curto.larguraCaracteres(), 12);  // the character count, not pixels
}

TEST(BotaoArredondado, PadroesDasOpcoes) {
  BotaoArredondado b("X");
  EXPECT_EQ(b.text(), "X");
  EXPECT_EQ(b.bg().name(), nome("#18202A"));
  EXPECT_EQ(b.fg().name(), nome("#F4F5F7"));
  EXPECT_EQ(b.activeBackground().name(), nome("#313A45"));
  EXPECT_EQ(b.activeForeground(), b.fg());
  EXPECT_EQ(b.disabledForeground().name(), nome("#8A939D"));
  // name() leaves alpha out, so the missing fill has to be checked through alpha() directly.
  EXPECT_EQ(b.disabledBackground().alpha(), 0);  // disabled: no fill
  EXPECT_EQ(b.padx(), 12);
  EXPECT_EQ(b.pady(), 9);
  EXPECT_EQ(b.radius(), 9);
  EXPECT_EQ(b.font().pointSize(), 9);
  EXPECT_TRUE(b.font().bold());
  EXPECT_EQ(b.focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(b.larguraCaracteres().has_value());
}

// GoogleTest builds a new fixture for each test, so execucoes starts at zero. The panel is the
// button's parent and deletes it; botao must not be deleted by hand.
class BotaoNaTela : public ::testing::Test {
 protected:
  void SetUp() override {
    painel.setAutoFillBackground(true);
    QPalette pal = painel.palette();
    pal.setColor(QPalette::Window, QColor("#131920"));
    painel.setPalette(pal);
    painel.resize(300, 120);
    botao = new BotaoArredondado("CONFIRMAR", &painel, [this] { ++execucoes; });
    // The offset of 20 links the two coordinate systems: panel pixel (100, 24) is the button's own
    // (80, 4), in the middle column near the top of the face.
    botao->setGeometry(20, 20, 160, 40);
    painel.show();
    painel.activateWindow();
    // A widget has focus only while its window is active. If activation fails, this fatal
    // assertion also keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&painel));
  }
  // Grabs the whole panel rather than the button, so places the button leaves unpainted show the
  // parent's colour. Coordinates are the panel's.
  QImage imagem() { return painel.grab().toImage(); }

  QWidget painel;
  BotaoArredondado* botao = nullptr;
  int execucoes = 0;
};

TEST_F(BotaoNaTela, FaceArredondadaSobreOFundoDoPai) {
  const QImage img = imagem();
  EXPECT_EQ(cor_em(img, 20 + 80, 20 + 4), nome("#18202A"));  // face
  EXPECT_EQ(cor_em(img, 20, 20), nome("#131920"));           // corner shows the parent
  EXPECT_EQ(cor_em(img, 20 + 159, 20 + 39), nome("#131920"));
  // The margin kept for the focus ring shows the parent while unfocused.
  EXPECT_EQ(cor_em(img, 20 + 80, 20 + 1), nome("#131920"));
}

TEST_F(BotaoNaTela, CoresPorEstado) {
  entrar(botao);
  EXPECT_TRUE(botao->hovered());
  EXPECT_EQ(cor_em(imagem(), 100, 24), nome("#313A45"));
  sair(botao);
  EXPECT_EQ(botao->corFaceAtual().name(), nome("#18202A"));

  mouse(botao, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  EXPECT_TRUE(botao->isDown());
  EXPECT_EQ(botao->corFaceAtual(), botao->corFacePressionada());
  EXPECT_NE(botao->corFaceAtual().name(), nome("#313A45"));  // pressed is not hovered
  EXPECT_NE(botao->corFaceAtual().name(), nome("#18202A"));  // nor resting
  EXPECT_TRUE(botao->hasFocus());                            // a press takes the keyboard focus
  // Releasing ends the pressed look but leaves the focus taken by the press, which the ring check
  // below relies on.
  mouse(botao, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);

  // Focused and enabled: a ring in the accent yellow around the face.
  const QImage img = imagem();
  EXPECT_EQ(cor_em(img, 100, 21), nome("#F2C300"));
  EXPECT_EQ(cor_em(img, 100, 24), botao->corFaceAtual().name());

  botao->setActiveForeground(QColor("#FF0000"));
  entrar(botao);
  EXPECT_EQ(botao->corTextoAtual().name(), nome("#FF0000"));
}

TEST_F(BotaoNaTela, DesabilitadoNaoFazNada) {
  botao->setEnabled(false);
  EXPECT_EQ(botao->cursor().shape(), Qt::ArrowCursor);
  const QImage img = imagem();
  EXPECT_EQ(cor_em(img, 100, 25), nome("#131920"));  // no fill: the parent shows through
  EXPECT_EQ(cor_em(img, 100, 21), nome("#131920"));  // no focus ring while disabled
  EXPECT_EQ(botao->corTextoAtual().name(), nome("#8A939D"));

  EXPECT_FALSE(botao->invoke());
  QTest::keyClick(botao, Qt::Key_Return);
  mouse(botao, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  mouse(botao, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
  entrar(botao);
  EXPECT_EQ(execucoes, 0);
  EXPECT_FALSE(botao->hovered());

  // The count of exactly 1 after this also shows that nothing tried while disabled was kept and
  // run later.
  botao->setEnabled(true);
  EXPECT_EQ(botao->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(botao->invoke());
  EXPECT_EQ(execucoes, 1);
}

// Each path presses at (10, 10) on a 160 by 40 button. Dragging to x = 200 cancels the press for
// good, so coming back to (30, 20) before the release still runs nothing. The release at (160, 40)
// is one pixel past the last column and row, yet counts as inside.
TEST_F(BotaoNaTela, CaminhosDoPonteiro) {
  struct Caso {
    const char* nome;
    std::vector<QPoint> movimentos;
    QPoint soltura;
    int esperado;
  } casos[] = {
      {"clique", {}, {30, 20}, 1},
      {"arrasto dentro", {{60, 25}, {150, 30}}, {150, 30}, 1},
      {"borda direita inclusive", {}, {160, 40}, 1},
      {"arrasto para fora", {{200, 20}}, {200, 20}, 0},
      {"fora e de volta", {{200, 20}, {30, 20}}, {30, 20}, 0},
      {"solto fora sem mover", {}, {-5, 20}, 0},
  };
  for (const Caso& c : casos) {
    // One button serves all the cases, so the count restarts here, and the isDown() check below
    // makes sure no press carries over into the next case.
    execucoes = 0;
    mouse(botao, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    for (QPoint p : c.movimentos) mouse(botao, QEvent::MouseMove, p, Qt::LeftButton);
    mouse(botao, QEvent::MouseButtonRelease, c.soltura, Qt::NoButton);
    EXPECT_EQ(execucoes, c.esperado) << c.nome;
    EXPECT_FALSE(botao->isDown()) << c.nome;
  }
}

// A leave event cancels the press just as a drag outside does, and entering again does not restore
// it.
TEST_F(BotaoNaTela, SairDoBotaoCancelaOPressionado) {
  mouse(botao, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  sair(botao);
  EXPECT_FALSE(botao->isDown());
  entrar(botao);
  mouse(botao, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
  EXPECT_EQ(execucoes, 0);
}

TEST_F(BotaoNaTela, TecladoAciona) {
  int cliques = 0;
  // The command and the clicked signal are counted apart, to show that each key press triggers
  // both exactly once.
  QObject::connect(botao, &QAbstractButton::clicked, [&] { ++cliques; });
  QTest::keyClick(botao, Qt::Key_Return);
  QTest::keyClick(botao, Qt::Key_Enter);
  QTest::keyClick(botao, Qt::Key_Space);  // press and release: runs once
  EXPECT_EQ(execucoes, 3);
  EXPECT_EQ(cliques, 3);

  // A held key repeats: the action runs once per press, not per repetition.
  QKeyEvent repeticao(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(botao, &repeticao);
  EXPECT_EQ(execucoes, 3);
  // Accepting the repeat matters even though nothing runs: an ignored key event would go on to the
  // parent widget.
  EXPECT_TRUE(repeticao.isAccepted());

  QKeyEvent outra(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(botao, &outra);
  EXPECT_EQ(execucoes, 3);
}

TEST(BotaoArredondadoFoco, SoQuandoPedido) {
  QWidget janela;
  auto* primeiro = new BotaoArredondado("A", &janela);
  auto* segundo = new BotaoArredondado("B", &janela);
  segundo->move(0, 50);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  // Opening a window does not hand the focus to its first button.
  EXPECT_FALSE(primeiro->hasFocus());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);

  // The key goes to the window, which moves the focus by its tab order. Either button will do
  // here; the next step picks one explicitly.
  QTest::keyClick(&janela, Qt::Key_Tab);
  EXPECT_TRUE(primeiro->hasFocus() || segundo->hasFocus());
  segundo->setFocus();
  EXPECT_TRUE(segundo->hasFocus());

  // Another window comes and goes: the focus returns to the button that had it.
  QWidget outra;
  outra.show();
  outra.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
  // hasFocus() is false while another window is active, although the first window still remembers
  // which of its widgets had the focus.
  EXPECT_FALSE(segundo->hasFocus());
  outra.close();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  EXPECT_TRUE(segundo->hasFocus());
}

TEST_F(BotaoNaTela, InvokeEmiteClicked) {
  int cliques = 0;
  QObject::connect(botao, &QAbstractButton::clicked, [&] { ++cliques; });
  EXPECT_TRUE(botao->invoke());
  EXPECT_EQ(execucoes, 1);
  EXPECT_EQ(cliques, 1);
  BotaoArredondado sem_comando("X");
  // The result tells whether the button was enabled, not whether a command existed.
  EXPECT_TRUE(sem_comando.invoke());  // enabled: runs nothing, but is not refused
}

TEST_F(BotaoNaTela, AncoraDaLegenda) {
  botao->setText("AB");
  // The first and last columns, in the middle band where the face's sides are straight (below
  // and above its rounded corners), whose colour is not the face's.
  auto extremos = [&] {
    const QImage img = botao->grab().toImage();
    const QString face = botao->corFaceAtual().name();
    const int faixa = BotaoArredondado::MARGEM_FOCO + botao->radius();
    // -1 means no caption pixel was found; it is far enough from the expected positions to fail
    // each of the checks below.
    int primeiro = -1, ultimo = -1;
    // The outermost three columns on each side are skipped, since the edge outside the face would
    // otherwise be taken for caption.
    for (int x = 3; x < img.width() - 3; ++x)
      for (int y = faixa; y < img.height() - faixa; ++y)
        if (cor_em(img, x, y) != face) {
          // Only the first hit sets primeiro, while each later column with a hit moves ultimo on.
          // One differing pixel is enough for a column.
          if (primeiro < 0) primeiro = x;
          ultimo = x;
          break;
        }
    return std::pair{primeiro, ultimo};
  };
  struct Caso {
    const char* anchor;
    int padx;
  } casos[] = {{"w", 12}, {"nw", 2}, {"e", 12}, {"se", 20}, {"center", 12}};
  for (const Caso& c : casos) {
    botao->setAnchor(c.anchor);
    botao->setPadx(c.padx);
    const auto [primeiro, ultimo] = extremos();
    // The side margin never drops below 4: "nw" with a padx of 2 is expected at column 4, not 2.
    const int margem = std::max(4, c.padx);
    const QString a = c.anchor;
    // Only the last letter decides the side, so "nw" counts as left and "se" as right, while
    // "center" ends in neither and is checked by symmetry. With a width of 160, "se" and a padx of
    // 20 should end near column 139, and a centred caption's two ends should add up to about 159.
    if (a.endsWith('w'))
      EXPECT_NEAR(primeiro, margem, 2) << c.anchor;
    else if (a.endsWith('e'))
      EXPECT_NEAR(ultimo, botao->width() - 1 - margem, 2) << c.anchor;
    else
      EXPECT_NEAR(primeiro + ultimo, botao->width() - 1, 3) << c.anchor;
  }
}

}  // namespace
}  // namespace korva
