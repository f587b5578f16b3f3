/*
 * Builds the shared screen blocks (buttons, cards, top bar, logo, form fields) and checks what a
 * user would get: fonts, palette colours, grid positions, geometry and rendered pixels. Widgets
 * are created through helper functions, shown where layout or painting matters, then read back
 * through their accessors or through grabbed images. Two fixtures own a top-level widget, and
 * their other widget pointers only refer to objects inside it. Tests that read geometry or focus
 * must first show the window and process events, because Qt delivers layout and focus changes
 * through the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "base/caminhos.h"
#include "base/paleta.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/rotulos.h"

namespace korva {
namespace {

// Passing both sides of a comparison through QColor gives them one spelling: QColor::name()
// returns lower-case #rrggbb, so a literal such as "#3A1D21" would not match it directly.
QString nome(const char* cor) { return QColor(cor).name(); }

TEST(BotaoKorva, EstilosECores) {
  struct Caso {
    bool primario, perigo;
    const char *bg, *fg, *ativo;
  } casos[] = {
      {false, false, COR_CARD_2, COR_TEXTO, COR_BORDA},
      {true, false, COR_AMARELO, "#080A0C", COR_AMARELO_HOVER},
      {false, true, "#3A1D21", "#FF8A8B", "#52272C"},
      {true, true, "#3A1D21", "#FF8A8B", "#52272C"},  // danger wins
  };
  for (const Caso& c : casos) {
    int execucoes = 0;
    // The button gets no parent, so no widget deletes it; the unique_ptr on the next statement
    // takes that ownership.
    BotaoArredondado* b = botao_korva(
        nullptr, "SALVAR", [&] { ++execucoes; }, c.primario, 20, c.perigo);
    std::unique_ptr<BotaoArredondado> dono(b);
    EXPECT_EQ(b->bg().name(), nome(c.bg));
    EXPECT_EQ(b->fg().name(), nome(c.fg));
    EXPECT_EQ(b->activeBackground().name(), nome(c.ativo));
    EXPECT_EQ(b->activeForeground().name(), nome(c.fg));  // pressed text = text colour
    EXPECT_EQ(b->disabledForeground().name(), nome(COR_TEXTO_DESABILITADO));
    b->invoke();
    // The count is read straight after invoke() with no event processing, so the callback has to
    // run inside the call, and exactly once.
    EXPECT_EQ(execucoes, 1);
  }
  std::unique_ptr<BotaoArredondado> b(botao_korva(nullptr, "INÍCIO", {}, false, 10));
  EXPECT_EQ(b->text(), "INÍCIO");
  EXPECT_EQ(b->font().family(), "Arial");
  EXPECT_EQ(b->font().pointSize(), 9);
  EXPECT_TRUE(b->font().bold());
  EXPECT_EQ(*b->larguraCaracteres(), 10);
  EXPECT_EQ(*b->alturaLinhas(), 2);
  // The height follows the font but has a floor: a 12 px font gives 12 + 20 = 32, raised to 34,
  // while an 18 px font gives 38.
  EXPECT_EQ(b->sizeHint().height(), std::max(34, QFontMetrics(b->font()).height() + 20));
  EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
}

TEST(Cartao, CoresEGrade) {
  QWidget fundo;
  fundo.resize(300, 200);
  QFrame* card = criar_card(&fundo);
  QFrame* home = criar_card_home(&fundo);
  card->setGeometry(0, 0, 100, 100);
  home->setGeometry(150, 0, 100, 100);
  auto* grade = qobject_cast<QGridLayout*>(card->layout());
  ASSERT_NE(grade, nullptr);
  // A default QMargins is zero on all four sides, so blocks placed in the card's grid decide their
  // own spacing.
  EXPECT_EQ(grade->contentsMargins(), QMargins());

  QWidget* titulo = criar_titulo_card(card, "CONEXÃO", "Indicador N1500", 2, 3);
  int linha, coluna, linhas, colunas;
  grade->getItemPosition(grade->indexOf(titulo), &linha, &coluna, &linhas, &colunas);
  EXPECT_EQ(linha, 2);
  EXPECT_EQ(colunas, 3);
  // findChildren lists siblings in the order they were added to the parent, so index 0 is the
  // title and index 1 the subtitle. Creating them in another order would break the checks below.
  const auto rotulos = titulo->findChildren<QLabel*>();
  ASSERT_EQ(rotulos.size(), 2);
  EXPECT_EQ(rotulos[0]->text(), "CONEXÃO");
  EXPECT_EQ(rotulos[0]->font().pointSize(), 10);
  EXPECT_TRUE(rotulos[0]->font().bold());
  EXPECT_EQ(rotulos[0]->palette().color(QPalette::WindowText).name(), nome(COR_AMARELO));
  EXPECT_EQ(rotulos[1]->font().pointSize(), 8);
  EXPECT_EQ(rotulos[1]->palette().color(QPalette::WindowText).name(), nome(COR_TEXTO_SECUNDARIO));
  EXPECT_EQ(criar_titulo_card(card, "SÓ TÍTULO")->findChildren<QLabel*>().size(), 1);

  fundo.show();
  // The image is sampled in the parent's coordinates. The first card covers x and y from 0 to 99,
  // so (0, 50) and (99, 99) lie on its outermost pixels and (50, 95) lies inside; the home card
  // starts at x = 150. The coordinates match pixels one to one at a device pixel ratio of 1.
  const QImage img = fundo.grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 50).name(), nome(COR_BORDA));
  EXPECT_EQ(img.pixelColor(99, 99).name(), nome(COR_BORDA));
  EXPECT_EQ(img.pixelColor(50, 95).name(), nome(COR_CARD));
  EXPECT_EQ(img.pixelColor(150, 50).name(), nome("#3B4652"));
  EXPECT_EQ(img.pixelColor(200, 95).name(), nome(COR_CARD));
}

// A window with the bar in row 0 of a grid and an empty widget below it. The two callbacks handed
// to the bar write into the fixture: one counts presses of the home button, the other keeps the
// status label that the bar registers.
class BarraNoTopo : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* grade = new QGridLayout(&tela);
    grade->setContentsMargins(0, 0, 0, 0);
    barra = criar_topbar(
        &tela, "HISTÓRICO", "", true, [this] { ++inicios; }, [this](QLabel* l) { registrado = l; });
    grade->addWidget(new QWidget(&tela), 1, 0);
    // Row 1 takes the spare height, so the bar keeps the height it asks for. The check that
    // derives the bar's height from its contents depends on this.
    grade->setRowStretch(1, 1);
  }
  // Resizes the window and settles the layout before returning, so the caller can read geometry at
  // once. The ASSERT leaves only this helper: the calling test goes on even if the width is wrong.
  void largura(int w) {
    tela.resize(w, 400);
    tela.show();
    tela.layout()->activate();
    QApplication::processEvents();
    ASSERT_EQ(barra->width(), w);
  }
  // Maps a nested widget into the bar's coordinates, so parts with different parents can be
  // compared. QRect's right() and bottom() are inclusive, which is why the edge checks subtract 1.
  QRect em_barra(QWidget* w) const { return QRect(w->mapTo(barra, QPoint(0, 0)), w->size()); }

  // The window owns the bar and, through it, the status label; the two pointers below must not be
  // deleted.
  QWidget tela;
  TopBar* barra = nullptr;
  QLabel* registrado = nullptr;
  int inicios = 0;
};

TEST_F(BarraNoTopo, PartesERegistro) {
  EXPECT_EQ(registrado, barra->status());
  EXPECT_EQ(barra->subtitulo()->text(), "KDX Korva · Sistema inteligente de ensaios");
  EXPECT_EQ(barra->titulo()->text(), "HISTÓRICO");
  ASSERT_NE(barra->botao_inicio(), nullptr);
  EXPECT_EQ(barra->botao_inicio()->text(), "INÍCIO");
  EXPECT_EQ(*barra->botao_inicio()->larguraCaracteres(), 10);
  barra->botao_inicio()->invoke();
  EXPECT_EQ(inicios, 1);
  QLabel* status = barra->status();
  EXPECT_EQ(status->font().pointSize(), 8);
  EXPECT_TRUE(status->font().bold());
  EXPECT_EQ(status->contentsMargins(), QMargins(12, 10, 12, 10));
  EXPECT_TRUE(status->autoFillBackground());
  EXPECT_EQ(status->palette().color(QPalette::Window).name(), nome(COR_PAINEL));
  definir_cor_label(status, COR_VERDE);  // a new text colour keeps the panel behind it
  EXPECT_EQ(status->palette().color(QPalette::WindowText).name(), nome(COR_VERDE));
  EXPECT_TRUE(status->autoFillBackground());
  EXPECT_EQ(status->palette().color(QPalette::Window).name(), nome(COR_PAINEL));
  auto* grade = qobject_cast<QGridLayout*>(tela.layout());
  int linha, coluna, linhas, colunas;
  grade->getItemPosition(grade->indexOf(barra), &linha, &coluna, &linhas, &colunas);
  EXPECT_EQ(linha, 0);

  // Without the home button the accessor returns null, so code that uses it has to check first.
  TopBar sem_inicio(nullptr, "AGENDA", "Amostras", false, {});
  EXPECT_EQ(sem_inicio.botao_inicio(), nullptr);
  EXPECT_EQ(sem_inicio.subtitulo()->text(), "Amostras");
}

TEST_F(BarraNoTopo, ArranjoPelaLargura) {
  // Widths sit on both sides of each switch: 759/760 and 979/980. The expected subtitle width is w
  // - 70 but at least 360 in arrangement 3 (759 gives 689, 400 gives 360), w - 260 in arrangement
  // 2 (800 gives 540), and a fixed 700 in arrangement 1.
  struct Caso {
    int w, arranjo, pontos, quebra;
  } casos[] = {
      {700, 3, 17, 630}, {759, 3, 17, 689}, {400, 3, 17, 360}, {760, 2, 18, 500},
      {800, 2, 18, 540}, {979, 2, 18, 719}, {980, 1, 20, 700}, {1200, 1, 20, 700},
  };
  for (const Caso& c : casos) {
    largura(c.w);
    SCOPED_TRACE(c.w);
    EXPECT_EQ(barra->arranjo(), c.arranjo);
    EXPECT_EQ(barra->titulo()->font().pointSize(), c.pontos);
    EXPECT_TRUE(barra->titulo()->font().bold());
    EXPECT_EQ(barra->subtitulo()->maximumWidth(), c.quebra);

    // The logo has no accessor here; it is found as the bar's first child widget, so it must stay
    // the first one created.
    const QRect logo = em_barra(barra->findChildren<QWidget*>().first());
    const QRect titulo = em_barra(barra->titulo());
    const QRect inicio = em_barra(barra->botao_inicio());
    const QRect status = em_barra(barra->status());
    EXPECT_EQ(logo.left(), 32);
    EXPECT_GE(logo.top(), 22);
    EXPECT_EQ(inicio.center().y(), status.center().y());  // button and status side by side
    EXPECT_LT(inicio.right(), status.left());
    if (c.arranjo == 3) {
      EXPECT_GT(titulo.top(), logo.bottom());
      EXPECT_GT(inicio.top(), titulo.bottom());
      EXPECT_EQ(inicio.left(), 32);  // left aligned
    } else if (c.arranjo == 2) {
      EXPECT_GT(titulo.left(), logo.right());
      EXPECT_LT(titulo.top(), logo.bottom());
      // In arrangement 2 the title shares a row with the logo, and either may be the taller, so
      // the button row must clear the lower of the two.
      EXPECT_GT(inicio.top(), std::max(titulo.bottom(), logo.bottom()));
      // With inclusive edges, a 32 px margin in an 800 px bar puts the last status pixel at 800 -
      // 32 - 1 = 767.
      EXPECT_EQ(status.right(), c.w - 32 - 1);  // right aligned
    } else {
      EXPECT_GT(titulo.left(), logo.right());
      EXPECT_GT(inicio.left(), titulo.left());
      EXPECT_LT(inicio.top(), titulo.bottom());
      EXPECT_EQ(status.right(), c.w - 32 - 1);
    }
    // The lowest part differs between arrangements, so the maximum of all four is taken. A lowest
    // bottom of 99 means the content is 100 px deep, and 14 px of space below it make the bar 114
    // px high.
    EXPECT_EQ(barra->height() - 14, std::max({logo.bottom(), em_barra(barra->subtitulo()).bottom(),
                                              status.bottom(), inicio.bottom()}) +
                                        1);
  }
}

// A screen short of height makes the bar denser; compact, it drops the logo and the subtitle and
// puts the button and status beside the title when they fit, or may show a line of its own there.
TEST_F(BarraNoTopo, DensidadeECompacta) {
  // The registered label is the bar's own status label, so this changes what the bar has to fit.
  // The longer text makes the side-by-side cases a real test of space.
  registrado->setText(QStringLiteral("●  PRENSA KDX · Série 12345 · ONLINE"));
  QLabel linha(QStringLiteral("CP 10x20 · Amostra 12 · Construtora Exemplo · ensaio rápido"));
  linha.setWordWrap(true);
  // One bar goes through the rows in turn, so each row also checks the change from the previous
  // state. The last row returns to density 0 and expects the logo, the subtitle and the 22 px top
  // margin to come back.
  struct Caso {
    int densidade, w;
    QWidget* substituto;
    int arranjo, topo;
    bool logo, subtitulo;
  } casos[] = {
      {0, 1200, nullptr, 1, 22, true, true}, {1, 1200, nullptr, 1, 12, true, true},
      {2, 1200, nullptr, 1, 8, true, false}, {3, 1200, nullptr, 4, 8, false, false},
      {3, 640, nullptr, 4, 8, false, false}, {3, 640, &linha, 4, 8, false, false},
      {0, 700, nullptr, 3, 22, true, true},
  };
  // Looked up once and reused for every case: the bar has to hide and show this same widget, not
  // delete and rebuild it.
  QWidget* logo = barra->findChildren<QWidget*>().first();
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.densidade << " " << c.w);
    // Density and substitute are set before the width helper runs, because that helper settles the
    // layout which the checks below read.
    barra->definir_densidade(c.densidade);
    barra->definir_substituto_titulo(c.substituto);
    largura(c.w);
    EXPECT_EQ(barra->arranjo(), c.arranjo);
    EXPECT_EQ(barra->layout()->contentsMargins().top(), c.topo);
    EXPECT_EQ(logo->isVisible(), c.logo);
    EXPECT_EQ(barra->subtitulo()->isVisible(), c.subtitulo);
    EXPECT_EQ(barra->titulo()->isVisible(), c.substituto == nullptr);
    const QRect status = em_barra(barra->status());
    // The margin is read from the layout because it changes with the density; a fixed 32 would be
    // wrong for the compact bar.
    EXPECT_LE(status.right(), c.w - barra->layout()->contentsMargins().right() - 1);
    if (c.arranjo == 4) {
      QWidget* titulo = c.substituto ? c.substituto : barra->titulo();
      EXPECT_EQ(barra->titulo()->font().pointSize(), 14);
      EXPECT_TRUE(barra->isAncestorOf(titulo));
      EXPECT_LT(em_barra(titulo).right(), em_barra(barra->botao_inicio()).left());
      // Title top above button bottom, together with the title ending left of the button, means
      // that the two share a row.
      EXPECT_LT(em_barra(titulo).top(), em_barra(barra->botao_inicio()).bottom());
      if (c.substituto) {  // wrapped, whole
        // A wrapped label needs more height as it gets narrower; heightForWidth gives the height
        // needed at its actual width, so less than that would cut off lines.
        EXPECT_GE(c.substituto->height(), c.substituto->heightForWidth(c.substituto->width()));
      }
    }
  }
  // The label is a local variable that the bar took in as a child. Detaching it leaves its
  // lifetime to this scope alone.
  linha.setParent(nullptr);

  // A status that grows past the row moves the button and status under the title.
  barra->definir_densidade(3);
  largura(640);
  // The starting point has to be the one-row layout, otherwise reaching arrangement 5 below would
  // prove nothing.
  ASSERT_EQ(barra->arranjo(), 4);
  // Only the label is changed and no method of the bar is called, so the bar must notice the
  // growth by itself while events are processed.
  registrado->setText(registrado->text() + QStringLiteral(" · uma linha muito longa de estado"));
  QApplication::processEvents();
  EXPECT_EQ(barra->arranjo(), 5);
  // Changing the arrangement can post further layout requests, so a few more rounds let the
  // positions settle before they are read.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_GT(em_barra(barra->botao_inicio()).top(), em_barra(barra->titulo()).bottom());
  EXPECT_LE(em_barra(barra->status()).right(), 640 - 16 - 1);
}

TEST(Logo, AjustarRecortaEEscala) {
  // A 40 x 20 transparent picture with an opaque 10 x 5 block at (10, 5).
  QImage img(40, 20, QImage::Format_ARGB32);
  // A QImage built from a size has uninitialised pixels, so it must be filled before the opaque
  // block is drawn.
  img.fill(Qt::transparent);
  // The temporary painter is destroyed at the end of the statement, which finishes the painting
  // before the image is read.
  QPainter(&img).fillRect(10, 5, 10, 5, QColor("#F2C300"));
  QImage opaca(30, 10, QImage::Format_RGB32);
  opaca.fill(Qt::red);
  QImage vazia(8, 8, QImage::Format_ARGB32);
  vazia.fill(Qt::transparent);
  QImage fina(1000, 1, QImage::Format_RGB32);
  fina.fill(Qt::blue);

  struct Caso {
    const char* nome;
    const QImage* imagem;
    int max_w, max_h;
    QSize esperado;
  } casos[] = {
      {"cropped then enlarged", &img, 100, 100, {100, 50}},
      {"cropped then shrunk", &img, 4, 4, {4, 2}},
      {"no alpha: nothing cropped", &opaca, 15, 15, {15, 5}},
      {"fully transparent keeps its size", &vazia, 4, 4, {4, 4}},
      {"never below 1 px", &fina, 10, 10, {10, 1}},
      {"same size untouched", &img, 10, 5, {10, 5}},
  };
  // The visible part is cropped first, then scaled by the smaller of the two ratios. The 10 x 5
  // block in 100 x 100 has ratios 10 and 20, so it becomes 100 x 50; in 4 x 4 it becomes 4 x 2.
  // The 1000 x 1 image scales by 0.01, which would leave no height, so 1 px is kept.
  for (const Caso& c : casos) {
    const QPixmap p = ajustar_logo(*c.imagem, c.max_w, c.max_h);
    EXPECT_EQ(p.size(), c.esperado) << c.nome;
  }
  const QImage ajustada = ajustar_logo(img, 100, 100).toImage();
  EXPECT_EQ(ajustada.pixelColor(50, 25).name(), nome("#F2C300"));
  EXPECT_EQ(ajustada.pixelColor(1, 1).alpha(), 255);  // the transparent margin is gone
  // A null image or a zero limit gives a null pixmap, which callers can detect with isNull().
  EXPECT_TRUE(ajustar_logo(QImage(), 10, 10).isNull());
  EXPECT_TRUE(ajustar_logo(img, 0, 10).isNull());
}

TEST(Logo, CarregarDeArquivo) {
  QTemporaryDir dir;
  QImage img(300, 100, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter(&img).fillRect(0, 0, 300, 50, Qt::white);
  ASSERT_TRUE(img.save(dir.filePath("logo.png")));
  QFile lixo(dir.filePath("lixo.png"));
  ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
  lixo.write("isto nao e uma imagem");
  // Closing writes out the buffered text, so the loader below opens a file that exists and has
  // content but cannot be decoded as an image.
  lixo.close();

  // Only the top 50 rows are opaque, so the crop leaves 300 x 50. The ratios are 180/300 = 0.6 and
  // 64/50 = 1.28; the smaller gives 180 x 30.
  EXPECT_EQ(carregar_logo_arquivo(dir.filePath("logo.png"), 180, 64).size(), QSize(180, 30));
  EXPECT_TRUE(carregar_logo_arquivo(dir.filePath("ausente.png"), 180, 64).isNull());
  EXPECT_TRUE(carregar_logo_arquivo(dir.filePath("lixo.png"), 180, 64).isNull());

  // The real lookup: a logo when the file is there, nothing otherwise.
  const bool ha_logo = QFileInfo::exists(caminhos::PASTA_ASSETS() + "/logo_kdx.png");
  const QPixmap kdx = carregar_logo_kdx();
  // The expectation follows the disk, so the test holds with or without the asset installed.
  EXPECT_EQ(kdx.isNull(), !ha_logo);
  if (ha_logo) {
    EXPECT_TRUE(kdx.width() <= 180 && kdx.height() <= 64);
  }
}

TEST(Logo, CompactoComTextoQuandoNaoHaArquivo) {
  QWidget pai;
  QWidget* reserva = criar_logo_compacto(&pai, QPixmap());
  ASSERT_NE(qobject_cast<QFrame*>(reserva), nullptr);
  // QLabel derives from QFrame, so the cast above would accept a picture label too; the object
  // name is what identifies the text version.
  EXPECT_EQ(reserva->objectName(), "logo_texto");
  const auto rotulos = reserva->findChildren<QLabel*>();
  ASSERT_EQ(rotulos.size(), 2);
  EXPECT_EQ(rotulos[0]->text(), "KDX");
  EXPECT_EQ(rotulos[0]->font().pointSize(), 22);
  EXPECT_TRUE(rotulos[0]->font().bold());
  EXPECT_EQ(rotulos[0]->palette().color(QPalette::WindowText).name(), nome(COR_AMARELO));
  EXPECT_EQ(rotulos[1]->text(), "ZEZADODID");
  EXPECT_EQ(rotulos[1]->font().pointSize(), 7);
  EXPECT_EQ(rotulos[1]->palette().color(QPalette::WindowText).name(), nome(COR_TEXTO));
  auto* v = qobject_cast<QVBoxLayout*>(reserva->layout());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->itemAt(0)->alignment(), Qt::AlignLeft);
  EXPECT_EQ(v->itemAt(1)->alignment(), Qt::AlignLeft);

  QPixmap logo(120, 40);
  logo.fill(Qt::white);
  auto* com_logo = qobject_cast<QLabel*>(criar_logo_compacto(&pai, logo));
  ASSERT_NE(com_logo, nullptr);
  EXPECT_EQ(com_logo->pixmap().size(), QSize(120, 40));
  // The flag is tested with a mask because the alignment may also carry a vertical part.
  EXPECT_TRUE(com_logo->alignment() & Qt::AlignLeft);
}

class Campos : public ::testing::Test {
 protected:
  void SetUp() override {
    card = criar_card(&tela);
    grade = qobject_cast<QGridLayout*>(card->layout());
    // The layout gives the card its geometry when a test resizes the window; the fields themselves
    // go into the card's grid.
    auto* v = new QVBoxLayout(&tela);
    v->addWidget(card);
  }
  QWidget tela;
  QFrame* card = nullptr;
  QGridLayout* grade = nullptr;
};

TEST_F(Campos, CampoDeTexto) {
  QLineEdit* entrada = criar_campo(grade, "Cliente / obra", 3, 2, 30);
  // The helper returns only the input. Its caption and grid position travel with it as dynamic
  // properties, which is how calling code finds the label again.
  auto* rotulo = entrada->property("rotulo").value<QLabel*>();
  ASSERT_NE(rotulo, nullptr);
  EXPECT_EQ(rotulo->text(), "CLIENTE / OBRA");
  EXPECT_EQ(rotulo->font().pointSize(), 8);
  EXPECT_TRUE(rotulo->font().bold());
  EXPECT_EQ(rotulo->palette().color(QPalette::WindowText).name(), nome(COR_TEXTO_SECUNDARIO));
  EXPECT_EQ(rotulo->palette().color(QPalette::Window).name(), nome(COR_CARD));
  EXPECT_EQ(entrada->property("linha").toInt(), 3);
  EXPECT_EQ(entrada->property("coluna").toInt(), 2);
  int l, c, ls, cs;
  grade->getItemPosition(grade->indexOf(rotulo), &l, &c, &ls, &cs);
  EXPECT_EQ(QPoint(l, c), QPoint(3, 2));
  grade->getItemPosition(grade->indexOf(entrada), &l, &c, &ls, &cs);
  // The caption takes the requested cell and the input the one to its right: (3, 2) and (3, 3).
  // Each field therefore uses two columns.
  EXPECT_EQ(QPoint(l, c), QPoint(3, 3));
  EXPECT_EQ(entrada->font().pointSize(), 10);
  const QFontMetrics fm(entrada->font());
  EXPECT_GE(entrada->sizeHint().width(), 30 * fm.horizontalAdvance('0'));
  EXPECT_EQ(entrada->sizeHint().height(), fm.height() + 2 + 7);

  // The border turns the accent colour while the field has the focus.
  QLineEdit* outra = criar_campo(grade, "Obra", 4, 2);
  tela.resize(700, 200);
  tela.show();
  // Keyboard focus goes only to widgets in the active window, so the window is activated before
  // setFocus(). Focusing the other field first makes sure this one is drawn unfocused.
  QApplication::setActiveWindow(&tela);
  outra->setFocus();
  QApplication::processEvents();
  // Column 0 at mid-height lies on the border; column 3, sampled by the next helper, is already
  // past it on the field's background.
  auto borda = [&] {
    return entrada->grab().toImage().pixelColor(0, entrada->height() / 2).name();
  };
  auto fundo = [&] {
    return entrada->grab().toImage().pixelColor(3, entrada->height() / 2).name();
  };
  EXPECT_EQ(borda(), nome(COR_INPUT_BORDA));
  EXPECT_EQ(fundo(), nome(COR_INPUT));
  entrada->setFocus();
  QApplication::processEvents();
  // Stops here if the focus never arrived, so that a wrong border colour below can only come from
  // the painting.
  ASSERT_TRUE(entrada->hasFocus());
  EXPECT_EQ(borda(), nome(COR_AMARELO));
}

TEST_F(Campos, ListaSomenteLeitura) {
  QComboBox* lista = criar_combo_campo(grade, "Tipo", {"CP 10x20", "CP 15x30"}, 1, 0);
  EXPECT_FALSE(lista->isEditable());
  EXPECT_EQ(lista->count(), 2);
  // Nothing is selected at first, although the list has entries; code reading the index must
  // expect -1.
  EXPECT_EQ(lista->currentIndex(), -1);
  EXPECT_EQ(lista->font().pointSize(), 10);
  EXPECT_EQ(lista->minimumContentsLength(), 25);
  EXPECT_EQ(lista->property("rotulo").value<QLabel*>()->text(), "TIPO");
  EXPECT_EQ(lista->property("linha").toInt(), 1);
  EXPECT_EQ(lista->property("coluna").toInt(), 0);
}

TEST_F(Campos, CaixaDeResultado) {
  QLabel* valor = criar_resultado(grade, 5, 1, "TENSÃO", "0.00 MPa", 24);
  EXPECT_EQ(valor->text(), "0.00 MPa");
  EXPECT_EQ(valor->font().pointSize(), 24);
  EXPECT_TRUE(valor->font().bold());
  EXPECT_EQ(valor->palette().color(QPalette::WindowText).name(), nome(COR_TEXTO));
  // The helper returns the value label, but the grid holds an outer cell that contains it, so the
  // cell is fetched by position.
  QWidget* celula = grade->itemAtPosition(5, 1)->widget();
  ASSERT_NE(celula, nullptr);
  EXPECT_TRUE(celula->isAncestorOf(valor));
  EXPECT_EQ(celula->layout()->contentsMargins().left(), 16);
  EXPECT_EQ(celula->layout()->contentsMargins().right(), 16);
  const auto rotulos = celula->findChildren<QLabel*>();
  ASSERT_EQ(rotulos.size(), 2);
  EXPECT_EQ(rotulos[0]->text(), "TENSÃO");
  EXPECT_EQ(rotulos[0]->font().pointSize(), 8);

  tela.resize(400, 300);
  tela.show();
  QApplication::processEvents();
  const QImage img = celula->grab().toImage();
  // The 16 px side margin leaves x = 16 as the first column of the box, its border. Two columns
  // further in, near the bottom, is the fill.
  EXPECT_EQ(img.pixelColor(16, img.height() / 2).name(), nome(COR_BORDA));
  EXPECT_EQ(img.pixelColor(18, img.height() - 8).name(), nome(COR_CARD_2));

  definir_cor_label(valor, COR_VERDE);
  EXPECT_EQ(valor->palette().color(QPalette::WindowText).name(), nome(COR_VERDE));
  EXPECT_EQ(valor->font().pointSize(), 24);  // the font is untouched
}

// Text typed into the form or read from a file reaches the screen through these helpers: it is
// shown as typed, never rendered as HTML (bold, a broken picture, a file named in <img src>).
TEST_F(Campos, RotulosMostramOTextoComoDigitado) {
  const QString digitado =
      QStringLiteral("<b>Construtora</b> <img src=\"/etc/hostname\"> <a href=\"x\">obra</a>");
  std::vector<CaixaRotulo*> caixas;
  auto* linhas = new RotuloLinhas(&tela);
  linhas->definir_texto(digitado);
  TopBar* barra = criar_topbar(&tela, digitado, digitado, false, {}, {});
  barra->status()->setText(digitado);
  const struct {
    const char* nome;
    QLabel* rotulo;
  } casos[] = {
      {"rotulo", rotulo(&tela, digitado, fonte(9), COR_TEXTO)},
      {"rotulo_quebravel", rotulo_quebravel(&tela, fonte(9), COR_TEXTO)},
      {"rotulo_estavel", rotulo_estavel(&tela, fonte(9), COR_TEXTO, caixas)},
      {"RotuloLinhas", linhas},
      {"criar_resultado", criar_resultado(grade, 6, 0, digitado, digitado, 12)},
      {"rótulo de campo", criar_campo(grade, digitado, 7, 0)->property("rotulo").value<QLabel*>()},
      {"título da barra", barra->titulo()},
      {"subtítulo da barra", barra->subtitulo()},
      {"status da barra", barra->status()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The two helpers that take no text start empty and get the typed string here; the others keep
    // what their constructor or setter made of it.
    if (c.rotulo->text().isEmpty()) c.rotulo->setText(digitado);
    EXPECT_EQ(c.rotulo->textFormat(), Qt::PlainText);
    // Laid out as characters: as wide as the tags themselves, not as the bold word alone.
    c.rotulo->setWordWrap(false);
    // The text is read back from the label because a helper may change it: field captions are
    // turned into upper case, which has a different width.
    const QString visto = c.rotulo->text();
    EXPECT_GE(c.rotulo->sizeHint().width(), QFontMetrics(c.rotulo->font()).horizontalAdvance(visto))
        << visto.toStdString();
  }

  // Cut to one line, the whole text goes to the tooltip, which would render it: it reads back as
  // typed. Text without markup stays as it is.
  linhas->definir_max_linhas(1);
  linhas->setWordWrap(true);
  // One line of 120 px cannot hold the long text, so the label must shorten it and supply the
  // tooltip.
  linhas->resize(120, 40);
  linhas->definir_texto(digitado + QStringLiteral(" e mais texto para não caber"));
  ASSERT_FALSE(linhas->toolTip().isEmpty());
  // Parsing the tooltip as HTML and taking its plain text reproduces what a reader would see. It
  // equals the full text only if the tags were escaped; otherwise they would be consumed as
  // formatting.
  QTextDocument dica;
  dica.setHtml(linhas->toolTip());
  EXPECT_EQ(dica.toPlainText(), linhas->texto_completo());
  EXPECT_EQ(dica_em_texto("Obra 5 < 6 & Cia"), "Obra 5 < 6 & Cia");
}

}  // namespace
}  // namespace korva
