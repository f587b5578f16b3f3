/*
 * Checks the stress against time chart at three depths: the scale computed from a canvas size and
 * two lists, the curve's path in pixels, and the finished picture. The scale and path tests
 * compare numbers directly. The drawing tests render to an in-memory image, then compute the scale
 * again with the same size and data to know which pixels to inspect, so both calls must receive
 * identical arguments. Image y grows downwards, which makes the highest stress the smallest y. The
 * last test drives the widget itself, through a live source and then through fixed lists.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/paleta.h"
#include "run/escala_grafico.h"
#include "run/grafico_ensaio.h"
#include "support/impressao_qt.h"

namespace korva {
namespace {

QStringList rotulos(std::initializer_list<const char*> l) {
  QStringList r;
  for (const char* s : l) r << QString::fromUtf8(s);
  return r;
}

struct CasoEscala {
  const char* nome;
  std::vector<double> tempos, mpa;
  double max_mpa, max_tempo;
  QStringList rotulos_mpa, rotulos_tempo;
  // Position in the input lists, with skipped points still counted. Empty when there is no peak to
  // mark, which includes a lone point at zero.
  std::optional<std::size_t> pico;
  QString rotulo_pico;
};

// The stress axis ends at 1.2 times the peak and the time axis at the largest time, neither below
// 10. A peak of 30 gives 36, while 4 would give 4.8 and so gets 10. Labels are fifths of the
// maximum rounded to whole numbers: 36 / 5 = 7.2 gives 7, 14, 22, 29, 36. In the non-finite row
// the 50 MPa reading has no valid time; if it counted, the axis would reach 60.
TEST(EscalaGrafico, EixosRotulosEPico) {
  const auto grade_0_10 = rotulos({"0", "2", "4", "6", "8", "10"});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const CasoEscala casos[] = {
      {"sem pontos", {}, {}, 10, 10, grade_0_10, grade_0_10, {}, {}},
      {"só o ponto inicial", {0.0}, {0.0}, 10, 10, grade_0_10, grade_0_10, {}, {}},
      {"exemplo 0/12/30 MPa em 0/5/40 s",
       {0, 5, 40},
       {0, 12, 30},
       36,
       40,
       rotulos({"0", "7", "14", "22", "29", "36"}),
       rotulos({"0", "8", "16", "24", "32", "40"}),
       2,
       "30.00 MPa"},
      {"dois picos iguais: o primeiro",
       {0, 1, 2, 3},
       {0, 20, 20, 5},
       24,
       10,
       rotulos({"0", "5", "10", "14", "19", "24"}),
       grade_0_10,
       1,
       "20.00 MPa"},
      {"abaixo do mínimo da escala",
       {0, 1, 2},
       {0, 3, 4},
       10,
       10,
       grade_0_10,
       grade_0_10,
       2,
       "4.00 MPa"},
      // Ties round as the C library does (12.5 / 5 * 1 = 2.5 -> "2"; 0.125 -> "0.12").
      {"empates arredondados pela biblioteca C",
       {0, 12.5},
       {0, 0.125},
       10,
       12.5,
       grade_0_10,
       rotulos({"0", "2", "5", "8", "10", "12"}),
       1,
       "0.12 MPa"},
      {"valores não finitos ficam de fora",
       {0, 1, 2, nan},
       {0, 6, nan, 50},
       10,
       10,
       grade_0_10,
       grade_0_10,
       1,
       "6.00 MPa"},
  };
  for (const CasoEscala& c : casos) {
    SCOPED_TRACE(c.nome);
    const EscalaGrafico e = calcular_escala_grafico(800, 400, c.tempos, c.mpa);
    EXPECT_DOUBLE_EQ(e.max_mpa, c.max_mpa);
    EXPECT_DOUBLE_EQ(e.max_tempo, c.max_tempo);
    EXPECT_EQ(e.rotulos_mpa, c.rotulos_mpa);
    EXPECT_EQ(e.rotulos_tempo, c.rotulos_tempo);
    EXPECT_EQ(e.indice_pico, c.pico);
    EXPECT_EQ(e.rotulo_pico, c.rotulo_pico);
  }
}

TEST(EscalaGrafico, AreaDoGraficoEMedidaPadraoDeCanvasNaoDimensionado) {
  const EscalaGrafico e = calcular_escala_grafico(800, 400, {}, {});
  EXPECT_EQ(e.x0, 60);
  EXPECT_EQ(e.x1, 775);
  EXPECT_EQ(e.y0, 355);
  EXPECT_EQ(e.y1, 30);
  EXPECT_DOUBLE_EQ(e.y_grade(5), 30);
  EXPECT_DOUBLE_EQ(e.x_grade(5), 775);

  // A 1 x 1 canvas takes the default 600 x 350, and the margins then apply to that: 600 - 25 = 575
  // and 350 - 45 = 305.
  const EscalaGrafico nao_dimensionado = calcular_escala_grafico(1, 1, {}, {});
  EXPECT_EQ(nao_dimensionado.largura, 600);
  EXPECT_EQ(nao_dimensionado.altura, 350);
  EXPECT_EQ(nao_dimensionado.x1, 575);
  EXPECT_EQ(nao_dimensionado.y0, 305);
  // Each dimension on its own.
  const EscalaGrafico baixo = calcular_escala_grafico(900, 60, {}, {});
  EXPECT_EQ(baixo.largura, 900);
  EXPECT_EQ(baixo.altura, 350);
}

TEST(CaminhoCurva, PassaPelosPontosSemUltrapassarOPicoNemOEixo) {
  // A loading ramp, the peak, the sharp drop of the rupture and the tail.
  const std::vector<double> t{0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6};
  const std::vector<double> mpa{0, 0.5, 3, 9, 15, 18, 4, 0.5, 0};
  const EscalaGrafico e = calcular_escala_grafico(700, 300, t, mpa);
  // The last argument is 0 here, and each input point must then appear in the path to within 1e-9
  // px. The dense test below leaves it at its default and allows 0.3 px at the peak.
  const std::vector<QPointF> linha = calcular_caminho_curva(e, t, mpa, 0).pontos;
  ASSERT_GT(linha.size(), t.size());  // sampled between the points
  for (std::size_t i = 0; i < t.size(); ++i) {
    const QPointF p(e.x(t[i]), e.y(mpa[i]));
    EXPECT_TRUE(std::any_of(linha.begin(), linha.end(),
                            [&](QPointF q) { return (q - p).manhattanLength() < 1e-9; }))
        << "ponto " << i;
  }
  // A smoothed curve can swing past its data around a sharp drop such as 18 to 4. That would show
  // a stress never measured, or a negative one, so the path must stay between the peak's y and the
  // axis.
  for (const QPointF& q : linha) {
    EXPECT_GE(q.y(), e.y(18) - 1e-9) << "acima do pico em x = " << q.x();
    EXPECT_LE(q.y(), e.y0 + 1e-9) << "abaixo do eixo em x = " << q.x();
  }
  // Time may not run backwards along the path; equal x values are allowed.
  for (std::size_t k = 1; k < linha.size(); ++k) EXPECT_GE(linha[k].x(), linha[k - 1].x());
}

TEST(CaminhoCurva, PontosDensosCustamOQueODesenhoMostra) {
  std::vector<double> t, mpa;
  for (int i = 0; i < 6000; ++i) {
    t.push_back(0.2 * i);
    // The 0.3 * (i % 7) term adds a sawtooth of up to 1.8 MPa, so neighbouring samples do not line
    // up and cannot simply be merged as a smooth run.
    mpa.push_back(30.0 * std::sin(i / 6000.0 * 3.14159) + 0.3 * (i % 7));
  }
  const double pico = *std::max_element(mpa.begin(), mpa.end());
  const EscalaGrafico e = calcular_escala_grafico(600, 300, t, mpa);
  const std::vector<QPointF> linha = calcular_caminho_curva(e, t, mpa).pontos;
  // The bound follows the plot's width, not the sample count: 575 - 60 + 1 = 516 columns, so at
  // most 2064 points for 6000 samples.
  EXPECT_LE(double(linha.size()), 4 * (e.x1 - e.x0 + 1));
  // Starts on the axis and keeps the smallest y, the highest point drawn. Thinning the samples
  // must not shave off the peak.
  double mais_alto = e.y0;
  for (const QPointF& q : linha) mais_alto = std::min(mais_alto, q.y());
  EXPECT_NEAR(mais_alto, e.y(pico), 0.3);
  EXPECT_DOUBLE_EQ(linha.back().x(), e.x(t.back()));

  // A smooth curve needs few points whatever the number of samples.
  for (int i = 0; i < 6000; ++i) mpa[i] = 30.0 * std::sin(i / 6000.0 * 3.14159);
  // Reuses the scale of the jagged data; only the samples changed.
  const std::vector<QPointF> degraus = calcular_caminho_curva(e, t, mpa).pontos;
  EXPECT_LT(degraus.size(), 200u);
}

// Counts exact matches only, so pixels blended with their background at an edge are left out.
int pixels_da_cor(const QImage& img, QColor cor) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == cor) ++n;
  return n;
}

QImage desenhar(QSize tamanho, const std::vector<double>& t, const std::vector<double>& mpa) {
  QImage img(tamanho, QImage::Format_RGB32);
  // Starts white so that any area the drawing fails to paint stands out; the title test would
  // count it as light.
  img.fill(Qt::white);
  QPainter p(&img);
  desenhar_grafico_ensaio(p, tamanho, t, mpa, TITULO_GRAFICO_ENSAIO);
  return img;
}

TEST(GraficoEnsaio, PontoInicialSoDesenhaAGradeECurvaMarcaOPico) {
  const QColor amarelo(COR_AMARELO);
  const QImage vazio = desenhar({600, 300}, {0.0}, {0.0});
  // With five equal steps per axis, (300, 150) lies between the verticals at 266 and 369 and the
  // horizontals at 165 and 120, so it shows plain background.
  EXPECT_EQ(vazio.pixelColor(300, 150), QColor(COR_GRAFICO));
  EXPECT_EQ(pixels_da_cor(vazio, amarelo), 0);
  // The axes are 515 and 225 px long, so 300 leaves ample slack.
  EXPECT_GT(pixels_da_cor(vazio, QColor("#52606D")), 300);  // the two axes

  const std::vector<double> t{0, 5, 40}, mpa{0, 12, 30};
  const QImage curva = desenhar({600, 300}, t, mpa);
  EXPECT_GT(pixels_da_cor(curva, amarelo), 50);
  const EscalaGrafico e = calcular_escala_grafico(600, 300, t, mpa);
  // The marker is a filled circle on the peak; the area under the curve is filled.
  EXPECT_EQ(curva.pixelColor(int(e.x(40)) - 1, int(e.y(30)) + 1), amarelo);
  // Half way along the time axis and 3 px above the base line, well below the curve.
  EXPECT_EQ(curva.pixelColor(int(e.x(20)), int(e.y0) - 3), QColor("#302A0B"));
}

TEST(GraficoEnsaio, RotuloDoPicoNoFimDaCurvaFicaDentroDoCanvas) {
  // While the load rises the peak is the last point, at the plot's right end.
  const std::vector<double> t{0, 5, 12}, mpa{0, 10, 31.25};
  const QImage img = desenhar({500, 215}, t, mpa);
  const EscalaGrafico e = calcular_escala_grafico(500, 215, t, mpa);
  // Looser than an exact colour match, so that the blended edges of the label's letters count too.
  auto amarelado = [](QColor c) { return c.red() > 140 && c.green() > 110 && c.blue() < 90; };
  int no_rotulo = 0;
  // The peak is at y 53 (170 - 140 * 31.25 / 37.5), so rows 29 to 46 hold the label above the
  // marker. The peak's x is 475, only 25 px from the right edge, so a label centred there could be
  // cut.
  for (int y = int(e.y(31.25)) - 24; y < int(e.y(31.25)) - 6; ++y) {
    EXPECT_FALSE(amarelado(img.pixelColor(img.width() - 1, y))) << "cortado na borda, y " << y;
    for (int x = img.width() - 90; x < img.width(); ++x)
      no_rotulo += amarelado(img.pixelColor(x, y));
  }
  // Without this a label that was never drawn would pass the edge check.
  EXPECT_GT(no_rotulo, 40);
}

TEST(GraficoEnsaio, RotuloDoPicoNoInicioNaoCobreOsNumerosDoEixo) {
  // A peak in the first second (a specimen that fails at once): its label stays right of the
  // stress axis, clear of the axis numbers, whether it sits over the marker or beside it.
  auto amarelado = [](QColor c) { return c.red() > 140 && c.green() > 110 && c.blue() < 90; };
  const std::vector<double> t{0, 0.2, 30}, mpa{0, 31.25, 4};
  for (QSize tamanho : {QSize(500, 215), QSize(240, 138)}) {
    SCOPED_TRACE(tamanho.width());
    const QImage img = desenhar(tamanho, t, mpa);
    const EscalaGrafico e = calcular_escala_grafico(tamanho.width(), tamanho.height(), t, mpa);
    int a_esquerda = 0, no_rotulo = 0;
    for (int y = 0; y < tamanho.height(); ++y)
      for (int x = 0; x < tamanho.width(); ++x) {
        const bool a = amarelado(img.pixelColor(x, y));
        // The peak at 0.2 s sits within 3 px of the axis, so its marker may reach over it; the 7
        // px allow for that.
        if (x < int(e.x0) - 7) a_esquerda += a;  // left of the marker, too
        no_rotulo += a;
      }
    EXPECT_EQ(a_esquerda, 0);
    EXPECT_GT(no_rotulo, 80);
  }
}

TEST(GraficoEnsaio, TituloCabeNoCanvasEstreito) {
  // The title band (y 4..24) holds only the title: text there touching a side means it was cut.
  auto claro = [](QColor c) { return c.lightness() > 120; };
  for (int largura : {600, 240, 150}) {
    SCOPED_TRACE(largura);
    const QImage img = desenhar({largura, 215}, {0.0}, {0.0});
    int no_titulo = 0;
    for (int y = 4; y < 24; ++y) {
      EXPECT_FALSE(claro(img.pixelColor(0, y)) || claro(img.pixelColor(largura - 1, y)));
      for (int x = 0; x < largura; ++x) no_titulo += claro(img.pixelColor(x, y));
    }
    EXPECT_GT(no_titulo, 60);
  }
  // A short canvas: the peak label goes beside the marker rather than over the title.
  auto amarelado = [](QColor c) { return c.red() > 140 && c.green() > 110 && c.blue() < 90; };
  const std::vector<double> t{0, 5, 12}, mpa{0, 10, 31.25};
  // Here the peak is at y 40, so a label 6 to 24 px above it would take rows 16 to 34 and run into
  // the title band.
  const QImage baixo = desenhar({240, 138}, t, mpa);
  int no_titulo = 0, ao_lado = 0;
  const EscalaGrafico e = calcular_escala_grafico(240, 138, t, mpa);
  for (int x = 0; x < 240; ++x) {
    for (int y = 0; y < 22; ++y) no_titulo += amarelado(baixo.pixelColor(x, y));
    // Stops 8 px short of the peak to keep the marker out of the label's count.
    if (x < int(e.x(12)) - 8)
      for (int y = int(e.y(31.25)) - 6; y <= int(e.y(31.25)) + 6; ++y)
        ao_lado += amarelado(baixo.pixelColor(x, y));
  }
  EXPECT_EQ(no_titulo, 0);
  EXPECT_GT(ao_lado, 40);
}

TEST(GraficoEnsaio, WidgetLeDaFonteACadaPinturaETemTituloProprio) {
  std::vector<double> t{0.0}, mpa{0.0};
  GraficoEnsaio g(nullptr);
  g.resize(500, 215);
  // The spans view the test's own vectors, which are declared before the widget and so outlive it.
  // Reassigning a vector may move its storage, so a span kept from an earlier call could dangle;
  // the source has to be asked again each time.
  g.definir_fonte([&](std::span<const double>& tt, std::span<const double>& mm) {
    tt = t;
    mm = mpa;
  });
  EXPECT_EQ(g.titulo(), QStringLiteral("RESISTÊNCIA À COMPRESSÃO × TEMPO"));
  EXPECT_FALSE(g.escala().indice_pico);
  t = {0, 1, 2};
  mpa = {0, 8, 5};
  EXPECT_EQ(g.escala().rotulo_pico, QStringLiteral("8.00 MPa"));
  EXPECT_GT(pixels_da_cor(g.grab().toImage(), QColor(COR_AMARELO)), 20);

  // A saved test: plain lists and the history window's title.
  desenhar_curva_no_canvas(&g, {0, 10, 20}, {0, 40, 41.5}, TITULO_GRAFICO_HISTORICO);
  t.clear();  // the old source is no longer read
  EXPECT_EQ(g.titulo(), QStringLiteral("CURVA MPa × TEMPO"));
  EXPECT_EQ(g.escala().rotulo_pico, QStringLiteral("41.50 MPa"));
  EXPECT_EQ(g.escala().rotulos_tempo.last(), QStringLiteral("20"));
}

}  // namespace
}  // namespace korva
