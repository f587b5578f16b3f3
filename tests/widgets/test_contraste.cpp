// Contrast of every control state against what it is drawn on, read from real widgets: the
// rounded buttons as botao_korva makes them and the styled check box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

#include "base/paleta.h"
#include "support/captura.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/contraste.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

std::string nome(const QColor& c) { return c.name(QColor::HexArgb).toStdString(); }

TEST(Contraste, RazoesConhecidas) {
  struct Caso {
    const char *a, *b;
    double razao;
  } casos[] = {
      {"#000000", "#FFFFFF", 21.0},  // the extremes
      {"#FFFFFF", "#000000", 21.0},  // either order
      {"#777777", "#777777", 1.0},   // same colour
      {"#767676", "#FFFFFF", 4.54},  // the darkest grey that passes on white
      {"#777777", "#FFFFFF", 4.48},  // and the lightest that fails
      {"#333333", "#11151A", 1.45},  // the old "finished manually" on the footer
      {"#F2C300", "#080A0C", 11.88},
  };
  for (const Caso& c : casos)
    EXPECT_NEAR(razao_contraste(QColor(c.a), QColor(c.b)), c.razao, 0.01) << c.a << " " << c.b;
}

TEST(Contraste, LuminanciaPorCanal) {
  struct Caso {
    const char* cor;
    double luminancia;
  } casos[] = {{"#000000", 0.0},    {"#FFFFFF", 1.0},    {"#FF0000", 0.2126},
               {"#00FF00", 0.7152}, {"#0000FF", 0.0722}, {"#808080", 0.2159}};
  for (const Caso& c : casos)
    EXPECT_NEAR(luminancia_relativa(QColor(c.cor)), c.luminancia, 1e-4) << c.cor;
}

TEST(Contraste, CorTranslucidaSobreOFundo) {
  const QColor fundo(COR_PAINEL);
  EXPECT_EQ(compor_sobre(QColor(Qt::transparent), fundo), fundo);
  EXPECT_EQ(compor_sobre(QColor(COR_AMARELO), fundo), QColor(COR_AMARELO));
  const QColor meio = compor_sobre(QColor(255, 255, 255, 128), QColor("#000000"));
  EXPECT_NEAR(meio.red(), 128, 1);
  EXPECT_EQ(meio.red(), meio.blue());
}

// ---- Rounded buttons -------------------------------------------------------------------------

enum class Estado { normal, hover, pressionado, foco, desabilitado };
const Estado ESTADOS[] = {Estado::normal, Estado::hover, Estado::pressionado, Estado::foco,
                          Estado::desabilitado};
const char* nome_estado(Estado e) {
  static const char* nomes[] = {"normal", "hover", "pressionado", "foco", "desabilitado"};
  return nomes[static_cast<int>(e)];
}

struct Tipo {
  const char* nome;
  bool primario, perigo;
};
const Tipo TIPOS[] = {{"comum", false, false}, {"primario", true, false}, {"perigo", false, true}};

// What the buttons sit on: the window, the footer and top bar, cards and boxes inside cards.
const char* const FUNDOS[] = {COR_FUNDO, COR_PAINEL, COR_CARD, COR_CARD_2};

// A botao_korva on a painted panel, put into one state the way the operator would.
class Painel {
 public:
  Painel(const Tipo& tipo, const char* fundo) {
    janela_.setAutoFillBackground(true);
    QPalette pal = janela_.palette();
    pal.setColor(QPalette::Window, QColor(fundo));
    janela_.setPalette(pal);
    janela_.resize(240, 80);
    botao = botao_korva(&janela_, QStringLiteral("SALVAR"), {}, tipo.primario, 12, tipo.perigo);
    botao->setGeometry(20, 20, 160, 40);
    janela_.show();
    janela_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&janela_));
    // The pointer may still be where a previous test left it, over the button: pass over, leave.
    QTest::mouseMove(botao, QPoint(5, 5));
    QTest::mouseMove(&janela_, QPoint(230, 75));
    EXPECT_FALSE(botao->hovered());
  }

  void colocar(Estado e) {
    switch (e) {
      case Estado::normal:
        break;
      case Estado::hover: {
        QEnterEvent entrada(QPointF(5, 5), QPointF(5, 5), botao->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(botao, &entrada);
        break;
      }
      case Estado::pressionado: {
        // Kept to the Tab key, the press takes no focus: the ring is the focused state's. (Taking
        // the focus away afterwards would release the button.)
        botao->setFocusPolicy(Qt::TabFocus);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10),
                          botao->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(botao, &press);
        EXPECT_TRUE(botao->isDown());
        EXPECT_FALSE(botao->hasFocus());
        break;
      }
      case Estado::foco:
        botao->setFocus(Qt::TabFocusReason);
        break;
      case Estado::desabilitado:
        botao->setEnabled(false);
        break;
    }
  }

  QImage imagem() { return botao->grab().toImage(); }
  QWidget* janela() { return &janela_; }

  BotaoArredondado* botao = nullptr;

 private:
  QWidget janela_;
};

TEST(ContrasteBotoes, LegendaLegivelEmTodoEstadoESobreTodoFundo) {
  for (const Tipo& tipo : TIPOS)
    for (const char* fundo : FUNDOS)
      for (Estado estado : ESTADOS) {
        Painel painel(tipo, fundo);
        painel.colocar(estado);
        // A transparent face shows the panel: the caption is read against that.
        const QColor face = compor_sobre(painel.botao->corFaceAtual(), QColor(fundo));
        const QColor texto = painel.botao->corTextoAtual();
        EXPECT_GE(razao_contraste(texto, face), CONTRASTE_MINIMO_TEXTO)
            << tipo.nome << " " << nome_estado(estado) << " sobre " << fundo << ": " << nome(texto)
            << " em " << nome(face);
      }
}

TEST(ContrasteBotoes, CadaEstadoTemAparenciaPropria) {
  for (const Tipo& tipo : TIPOS) {
    std::vector<std::pair<Estado, QImage>> imagens;
    std::vector<QColor> faces;
    for (Estado estado : ESTADOS) {
      Painel painel(tipo, COR_PAINEL);
      painel.colocar(estado);
      imagens.emplace_back(estado, painel.imagem());
      if (estado != Estado::foco) faces.push_back(painel.botao->corFaceAtual());
    }
    for (size_t i = 0; i < imagens.size(); ++i)
      for (size_t j = i + 1; j < imagens.size(); ++j)
        EXPECT_NE(imagens[i].second, imagens[j].second)
            << tipo.nome << ": " << nome_estado(imagens[i].first) << " = "
            << nome_estado(imagens[j].first);
    // Normal, hovered, pressed and disabled faces are four different colours, so the difference
    // is not just a few pixels of the caption.
    for (size_t i = 0; i < faces.size(); ++i)
      for (size_t j = i + 1; j < faces.size(); ++j)
        EXPECT_NE(faces[i], faces[j]) << tipo.nome << " " << i << " " << j;
  }
}

TEST(ContrasteBotoes, DesabilitadoSemPreenchimento) {
  for (const Tipo& tipo : TIPOS) {
    Painel painel(tipo, COR_CARD);
    painel.colocar(Estado::desabilitado);
    EXPECT_EQ(painel.botao->corFaceAtual().alpha(), 0) << tipo.nome;
    // The middle of the face, beside the caption, is the card itself.
    const QImage img = painel.imagem();
    EXPECT_EQ(img.pixelColor(8, img.height() / 2), QColor(COR_CARD)) << tipo.nome;
  }
}

TEST(ContrasteBotoes, AnelDeFocoVisivelContraFaceEFundo) {
  for (const Tipo& tipo : TIPOS)
    for (const char* fundo : FUNDOS) {
      Painel painel(tipo, fundo);
      const int meio = painel.botao->width() / 2;
      EXPECT_EQ(painel.imagem().pixelColor(meio, 1), QColor(fundo)) << "sem foco, sem anel";
      painel.colocar(Estado::foco);
      const QColor face = painel.botao->corFaceAtual();
      const QColor anel = BotaoArredondado::corAnelFoco();
      const auto interno = painel.botao->corAnelInterno();
      EXPECT_GE(razao_contraste(anel, QColor(fundo)), CONTRASTE_MINIMO_GRAFICO)
          << tipo.nome << " sobre " << fundo;
      // The ring that touches the face must stand out from it: the outer one, or else the inner.
      const QColor junto_da_face = interno ? *interno : anel;
      EXPECT_GE(razao_contraste(junto_da_face, face), CONTRASTE_MINIMO_GRAFICO)
          << tipo.nome << ": anel " << nome(junto_da_face) << " na face " << nome(face);

      // And both are really drawn: the outer ring in the margin, the inner one inside the face.
      const QImage img = painel.imagem();
      EXPECT_EQ(img.pixelColor(meio, 1), anel) << tipo.nome;
      const int dentro = BotaoArredondado::MARGEM_FOCO + 2;
      EXPECT_EQ(img.pixelColor(meio, dentro), interno ? *interno : face) << tipo.nome;
    }
}

TEST(FocoDoBotao, CliqueSoFocaQuandoAPoliticaPermite) {
  struct Caso {
    Qt::FocusPolicy politica;
    bool foco_no_clique, foco_no_tab;
  } casos[] = {{Qt::StrongFocus, true, true},
               {Qt::ClickFocus, true, false},
               {Qt::TabFocus, false, true},
               {Qt::NoFocus, false, false}};
  for (const Caso& c : casos) {
    QWidget janela;
    auto* botao = new BotaoArredondado(QStringLiteral("INICIAR"), &janela);
    botao->setFocusPolicy(c.politica);
    botao->setGeometry(10, 10, 120, 40);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    int cliques = 0;
    QObject::connect(botao, &QAbstractButton::clicked, [&] { ++cliques; });
    QTest::mouseClick(botao, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(cliques, 1) << c.politica;  // the click runs whatever the policy
    EXPECT_EQ(botao->hasFocus(), c.foco_no_clique) << c.politica;
    botao->clearFocus();
    QTest::keyClick(&janela, Qt::Key_Tab);
    EXPECT_EQ(botao->hasFocus(), c.foco_no_tab) << c.politica;
  }
}

// ---- Check box --------------------------------------------------------------------------------

class CaixaNoPainel {
 public:
  explicit CaixaNoPainel(const char* fundo) : fundo_(fundo) {
    janela_.setAutoFillBackground(true);
    QPalette pal = janela_.palette();
    pal.setColor(QPalette::Window, fundo_);
    janela_.setPalette(pal);
    janela_.resize(260, 60);
    caixa = new QCheckBox(QStringLiteral("INÍCIO AUTOMÁTICO"), &janela_);
    caixa->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Bold));
    estilizar_caixa_selecao(caixa);
    caixa->move(12, 12);
    caixa->adjustSize();
    janela_.show();
    janela_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&janela_));
    // Neither the pointer nor the focus on the box. A window shown under the pointer left by a
    // previous test counts its widget as hovered until the pointer leaves it: pass over, leave.
    QTest::mouseMove(caixa, QPoint(5, 5));
    QTest::mouseMove(&janela_, QPoint(250, 55));
    caixa->clearFocus();
  }

  // The 16 px square, centred in the indicator's area.
  QRect quadrado() const {
    QStyleOptionButton opt;
    opt.initFrom(caixa);
    const QRect area = caixa->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, caixa);
    QRect q(0, 0, 16, 16);
    q.moveCenter(area.center());
    return q;
  }
  QColor pixel(QPoint p) {
    QCoreApplication::processEvents();
    return caixa->grab().toImage().pixelColor(p);
  }
  QColor fundo() const { return fundo_; }
  QWidget* janela() { return &janela_; }

  QCheckBox* caixa = nullptr;

 private:
  QColor fundo_;
  QWidget janela_;
};

// The check box's places: the test screen's footer and the new-test form's cards.
const char* const FUNDOS_CAIXA[] = {COR_PAINEL, COR_CARD};

TEST(ContrasteCaixaSelecao, LegendaEBordaVisiveis) {
  for (const char* f : FUNDOS_CAIXA) {
    CaixaNoPainel p(f);
    const CoresCaixaSelecao cores = cores_caixa_selecao();
    const QPalette pal = p.caixa->palette();
    EXPECT_GE(razao_contraste(pal.color(QPalette::Active, QPalette::WindowText), p.fundo()),
              CONTRASTE_MINIMO_TEXTO)
        << f;
    EXPECT_GE(razao_contraste(pal.color(QPalette::Disabled, QPalette::WindowText), p.fundo()),
              CONTRASTE_MINIMO_TEXTO)
        << f;
    EXPECT_EQ(pal.color(QPalette::Active, QPalette::WindowText), cores.texto);
    EXPECT_EQ(pal.color(QPalette::Disabled, QPalette::WindowText), cores.texto_desabilitado);

    // The border as painted, against the background around the box.
    const QRect q = p.quadrado();
    const QColor borda = p.pixel({q.left(), q.center().y()});
    EXPECT_EQ(borda, cores.borda) << f;
    EXPECT_GE(razao_contraste(borda, p.fundo()), CONTRASTE_MINIMO_GRAFICO) << f;
    EXPECT_EQ(p.pixel({q.left() - 2, q.center().y()}), p.fundo()) << "sem foco, sem anel";
  }
}

TEST(ContrasteCaixaSelecao, MarcadaAmarelaComMarcaEscura) {
  CaixaNoPainel p(COR_PAINEL);
  const CoresCaixaSelecao cores = cores_caixa_selecao();
  const QRect q = p.quadrado();
  const QColor antes = p.pixel(q.topLeft() + QPoint(3, 3));
  p.caixa->setChecked(true);
  const QImage img = (QCoreApplication::processEvents(), p.caixa->grab().toImage());
  EXPECT_EQ(img.pixelColor(q.topLeft() + QPoint(3, 3)), cores.marcado);
  EXPECT_NE(antes, cores.marcado);
  EXPECT_GE(razao_contraste(cores.marcado, p.fundo()), CONTRASTE_MINIMO_GRAFICO);
  // The darkest pixel inside the box is the check mark's, and it reads on the yellow.
  QColor marca = cores.marcado;
  for (int y = q.top() + 2; y <= q.bottom() - 2; ++y)
    for (int x = q.left() + 2; x <= q.right() - 2; ++x)
      if (luminancia_relativa(img.pixelColor(x, y)) < luminancia_relativa(marca))
        marca = img.pixelColor(x, y);
  EXPECT_GE(razao_contraste(marca, cores.marcado), CONTRASTE_MINIMO_TEXTO) << nome(marca);
}

TEST(ContrasteCaixaSelecao, FocoEPonteiroVisiveis) {
  for (bool marcada : {false, true}) {
    CaixaNoPainel p(COR_PAINEL);
    const CoresCaixaSelecao cores = cores_caixa_selecao();
    p.caixa->setChecked(marcada);
    const QRect q = p.quadrado();
    const QPoint borda(q.left(), q.center().y()), anel(q.left() - 2, q.center().y());
    const QColor borda_antes = p.pixel(borda);

    p.caixa->setFocus(Qt::TabFocusReason);
    const QColor foco = p.pixel(anel);
    EXPECT_EQ(foco, cores.foco) << marcada;
    EXPECT_GE(razao_contraste(foco, p.fundo()), CONTRASTE_MINIMO_GRAFICO);
    EXPECT_EQ(p.pixel(q.topLeft() - QPoint(1, 1)), p.fundo()) << "a gap keeps the ring apart";
    p.caixa->clearFocus();

    // Under the pointer the border lightens, checked or not.
    QTest::mouseMove(p.caixa, q.center());
    const QColor borda_sobre = p.pixel(borda);
    EXPECT_EQ(borda_sobre, cores.borda_hover) << marcada;
    EXPECT_NE(borda_sobre, borda_antes) << marcada;
  }
}

TEST(ContrasteCaixaSelecao, DesabilitadaDiferenteDaHabilitada) {
  for (bool marcada : {false, true}) {
    CaixaNoPainel p(COR_CARD);
    p.caixa->setChecked(marcada);
    const QRect q = p.quadrado();
    const QImage ativa = (QCoreApplication::processEvents(), p.caixa->grab().toImage());
    p.caixa->setEnabled(false);
    const QImage inativa = (QCoreApplication::processEvents(), p.caixa->grab().toImage());
    // The border dims; a checked box also loses its yellow.
    EXPECT_NE(ativa.pixelColor(q.left(), q.center().y()),
              inativa.pixelColor(q.left(), q.center().y()))
        << marcada;
    if (marcada) {
      EXPECT_NE(ativa.pixelColor(q.topLeft() + QPoint(3, 3)),
                inativa.pixelColor(q.topLeft() + QPoint(3, 3)));
    }
  }
}

// With KORVA_CAPTURAS set: every button kind in every state, and the check box's states, on the
// footer's colour, for a person to look at.
TEST(ContrasteCapturas, EstadosLadoALado) {
  if (qEnvironmentVariable("KORVA_CAPTURAS").isEmpty())
    GTEST_SKIP() << "KORVA_CAPTURAS não definida";
  QWidget mural;
  mural.setAutoFillBackground(true);
  QPalette pal = mural.palette();
  pal.setColor(QPalette::Window, QColor(COR_PAINEL));
  mural.setPalette(pal);
  int linha = 0;
  for (const Tipo& tipo : TIPOS) {
    int coluna = 0;
    for (Estado estado : ESTADOS) {
      Painel painel(tipo, COR_PAINEL);
      painel.colocar(estado);
      auto* foto = new QLabel(&mural);
      foto->setPixmap(QPixmap::fromImage(painel.imagem()));
      foto->setGeometry(10 + coluna++ * 170, 10 + linha * 50, 160, 40);
    }
    ++linha;
  }
  int coluna = 0;
  for (int caso = 0; caso < 5; ++caso) {
    CaixaNoPainel p(COR_PAINEL);
    p.caixa->setChecked(caso % 2 == 1);
    if (caso == 2 || caso == 3) p.caixa->setFocus(Qt::TabFocusReason);
    if (caso == 4) p.caixa->setEnabled(false);
    auto* foto = new QLabel(&mural);
    foto->setPixmap((QCoreApplication::processEvents(), p.caixa->grab()));
    foto->setGeometry(10 + coluna++ * 170, 10 + linha * 50, 160, 40);
  }
  teste::capturar(&mural, "estados_controles", {QSize(870, 220)});
}

}  // namespace
}  // namespace korva
