#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include "widgets/barra_rolagem_arredondada.h"

namespace korva {
namespace {

QString nome(const char* cor) { return QColor(cor).name(); }

void mouse(QWidget* w, QEvent::Type tipo, QPointF pos, Qt::MouseButtons botoes) {
  QMouseEvent e(tipo, pos, w->mapToGlobal(pos), Qt::LeftButton, botoes, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void arrastar(QWidget* w, QPointF de, QPointF para) {
  mouse(w, QEvent::MouseButtonPress, de, Qt::LeftButton);
  mouse(w, QEvent::MouseMove, para, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, para, Qt::NoButton);
}

TEST(GeometriaPolegar, TabelaDeCasos) {
  struct Caso {
    int comprimento;
    double first, last;
    double inicio, tamanho;
  } casos[] = {
      {204, 0.0, 1.0, 2, 200},    // the whole view: the thumb fills the track and stays put
      {204, 0.0, 0.1, 2, 24},     // a tenth: 24 px, not 20
      {204, 0.45, 0.55, 90, 24},  // 2 + 176 x 0.5
      {204, 0.9, 1.0, 178, 24},   // at the end of its travel
      {204, 0.5, 1.0, 102, 100},  // half the view
      {204, -0.2, 0.3, 2, 100},   // a start before 0 is held at 0
      {204, 0.95, 1.0, 178, 24},  // a start past the travel is held at the end
      {204, 0.3, 0.2, 2 + 176 * 0.3, 24},  // last before first: nothing visible, minimum thumb
      {20, 0.0, 0.5, 2, 16},               // a short bar: the thumb never exceeds the track
      {0, 0.0, 1.0, 2, 1},                 // no length at all
  };
  for (const Caso& c : casos) {
    const GeometriaPolegar g = geometria_polegar(c.comprimento, c.first, c.last);
    EXPECT_DOUBLE_EQ(g.inicio, c.inicio) << c.comprimento << " " << c.first << " " << c.last;
    EXPECT_DOUBLE_EQ(g.comprimento, c.tamanho) << c.comprimento << " " << c.first << " " << c.last;
  }
}

class BarraNaTela : public ::testing::Test {
 protected:
  void SetUp() override {
    barra.setRange(0, 900);
    barra.setPageStep(100);  // a tenth of the view is visible
    barra.resize(13, 204);
    barra.show();
  }
  BarraRolagemArredondada barra{Qt::Vertical};
};

TEST_F(BarraNaTela, FracaoVisivelVemDaFaixa) {
  barra.setValue(450);
  EXPECT_DOUBLE_EQ(barra.first(), 0.45);
  EXPECT_DOUBLE_EQ(barra.last(), 0.55);
  EXPECT_EQ(barra.retanguloPolegar(), QRectF(3, 90, 7, 24));

  BarraRolagemArredondada vazia(Qt::Horizontal);
  vazia.setRange(0, 0);
  vazia.setPageStep(0);
  vazia.resize(204, 13);
  EXPECT_DOUBLE_EQ(vazia.first(), 0.0);
  EXPECT_DOUBLE_EQ(vazia.last(), 1.0);
  EXPECT_EQ(vazia.retanguloPolegar(), QRectF(2, 3, 200, 7));
}

TEST_F(BarraNaTela, ArrastoMoveAVistaPelaFracaoDoTrilho) {
  struct Caso {
    double deslocamento;
    int valor_esperado;
  } casos[] = {
      {100, 500},  // 100 px of a 200 px track: half the view
      {50, 250},
      {400, 900},  // held at 1 - visible
      {-30, 0},    // held at the start
  };
  for (const Caso& c : casos) {
    barra.setValue(0);
    int movidos = 0;
    auto con = QObject::connect(&barra, &QAbstractSlider::sliderMoved, [&] { ++movidos; });
    mouse(&barra, QEvent::MouseButtonPress, {6, 10}, Qt::LeftButton);
    EXPECT_TRUE(barra.arrastando());
    EXPECT_TRUE(barra.isSliderDown());
    mouse(&barra, QEvent::MouseMove, {6, 10 + c.deslocamento}, Qt::LeftButton);
    EXPECT_EQ(barra.value(), c.valor_esperado) << c.deslocamento;
    mouse(&barra, QEvent::MouseButtonRelease, {6, 10 + c.deslocamento}, Qt::NoButton);
    EXPECT_FALSE(barra.arrastando());
    EXPECT_FALSE(barra.isSliderDown());
    if (c.valor_esperado != 0) {
      EXPECT_GT(movidos, 0);
    }
    QObject::disconnect(con);
  }
  // A drag that starts mid-way adds to where the view was.
  barra.setValue(450);  // thumb at 90..114
  arrastar(&barra, {6, 100}, {6, 120});
  EXPECT_EQ(barra.value(), 550);
}

TEST_F(BarraNaTela, CliqueNoTrilhoPaginaSemArrastar) {
  barra.setValue(450);
  struct Caso {
    double y;
    int esperado;
  } casos[] = {
      {150, 550},  // after the thumb: a page forward
      {40, 350},   // before it: a page back
      {91, 450},   // on the thumb (90..114): no page
      {113, 450},
  };
  for (const Caso& c : casos) {
    mouse(&barra, QEvent::MouseButtonPress, {6, c.y}, Qt::LeftButton);
    mouse(&barra, QEvent::MouseButtonRelease, {6, c.y}, Qt::NoButton);
    EXPECT_EQ(barra.value(), c.esperado) << c.y;
    barra.setValue(450);
  }
}

TEST_F(BarraNaTela, CoresDoPolegarPorEstado) {
  auto cor_polegar = [&] { return barra.grab().toImage().pixelColor(6, 12).name(); };
  EXPECT_EQ(cor_polegar(), nome("#3B4652"));
  EXPECT_EQ(barra.grab().toImage().pixelColor(6, 150).name(), nome("#11151A"));  // trough
  EXPECT_EQ(barra.grab().toImage().pixelColor(0, 150).name(), nome("#0B0D10"));  // background

  QEnterEvent entrada(QPointF(5, 5), QPointF(5, 5), barra.mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(&barra, &entrada);
  EXPECT_EQ(cor_polegar(), nome("#F2C300"));
  QEvent saida(QEvent::Leave);
  QApplication::sendEvent(&barra, &saida);
  EXPECT_EQ(cor_polegar(), nome("#3B4652"));

  // Leaving during a drag keeps the thumb lit.
  mouse(&barra, QEvent::MouseButtonPress, {6, 10}, Qt::LeftButton);
  QApplication::sendEvent(&barra, &saida);
  EXPECT_EQ(cor_polegar(), nome("#F2C300"));
  mouse(&barra, QEvent::MouseButtonRelease, {40, 10}, Qt::NoButton);
  EXPECT_EQ(cor_polegar(), nome("#3B4652"));
}

TEST(BarraRolagemArredondada, EspessuraMinima) {
  BarraRolagemArredondada b;
  EXPECT_EQ(b.sizeHint(), QSize(13, 80));
  b.setEspessura(5);
  EXPECT_EQ(b.espessura(), 9);
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
  BarraRolagemArredondada h(Qt::Horizontal);
  EXPECT_EQ(h.sizeHint(), QSize(80, 13));
}

TEST(BarraRolagemArredondada, HorizontalSegueOEixoX) {
  BarraRolagemArredondada barra(Qt::Horizontal);
  barra.setRange(0, 900);
  barra.setPageStep(100);
  barra.resize(204, 13);
  barra.show();
  EXPECT_EQ(barra.retanguloPolegar(), QRectF(2, 3, 24, 7));
  arrastar(&barra, {10, 6}, {60, 40});  // only the x movement counts
  EXPECT_EQ(barra.value(), 250);
  mouse(&barra, QEvent::MouseButtonPress, {180, 6}, Qt::LeftButton);
  mouse(&barra, QEvent::MouseButtonRelease, {180, 6}, Qt::NoButton);
  EXPECT_EQ(barra.value(), 350);
}

TEST(BarraRolagemArredondada, ConduzUmaQScrollArea) {
  QScrollArea area;
  area.setFrameShape(QFrame::NoFrame);
  auto* barra = new BarraRolagemArredondada(Qt::Vertical);
  area.setVerticalScrollBar(barra);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* conteudo = new QWidget;
  conteudo->setFixedSize(100, 2040);
  area.setWidget(conteudo);
  area.resize(120, 204);
  area.show();
  QApplication::processEvents();

  ASSERT_EQ(area.verticalScrollBar(), barra);
  EXPECT_EQ(barra->width(), 13);
  EXPECT_EQ(barra->height(), 204);
  EXPECT_EQ(barra->pageStep(), 204);
  EXPECT_DOUBLE_EQ(barra->last() - barra->first(), 0.1);

  // 100 px on the 200 px track: the view's start moves by half of the content.
  arrastar(barra, {6, 10}, {6, 110});
  EXPECT_EQ(barra->value(), 1020);
  EXPECT_EQ(conteudo->y(), -1020);

  // The area reports its new position back through the range.
  area.ensureVisible(0, 0);
  EXPECT_EQ(barra->value(), 0);
  EXPECT_EQ(barra->retanguloPolegar().top(), 2);

  // A click in the trough pages the view.
  QTest::mouseClick(barra, Qt::LeftButton, {}, QPoint(6, 150));
  EXPECT_EQ(conteudo->y(), -204);
}

}  // namespace
}  // namespace korva
