#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/formato.h"
#include "base/geometria.h"
#include "base/paleta.h"
#include "run/tela_ensaio.h"
#include "support/impressao_qt.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

// Writes the rate card the way the rate monitor does, so the labels change at every sample.
class MonitorDeTeste : public MonitorTaxaEnsaio {
 public:
  double calcular_taxa_mpa_s(const ExecucaoEnsaio& run) override {
    return 0.3 + 0.01 * double(run.estado().historico_tempo.size() % 20);
  }
  void atualizar_medidor_taxa(ExecucaoEnsaio& run, double taxa) override {
    VistaTaxa& v = run.vista_taxa();
    v.taxa = formatar_ponto(taxa, 2) + QStringLiteral(" MPa/s");
    v.media = QStringLiteral("Média: ") + formatar_ponto(taxa * 0.9, 2) + QStringLiteral(" MPa/s");
    // Up to the widest figure, "100.0%".
    v.dentro_faixa = QStringLiteral("Tendência na faixa normativa: ") +
                     formatar_ponto(std::min(100.0, 50 + taxa * 150), 1) + QStringLiteral("%");
    // The longest texts the monitor writes, so every arrangement is measured with them.
    v.faixa = QStringLiteral("Faixa: 0.30 a 0.60 MPa/s");
    v.orientacao = {QStringLiteral("↘ TENDÊNCIA SUBINDO · ALIVIE O RITMO"), COR_AMARELO};
    v.tendencia = {QStringLiteral("Tendência: aguardando janela de cálculo"), COR_TEXTO};
    v.referencia = QStringLiteral(
        "ABNT NBR 6136-2:2026 · C.6 · fbk ≥ 8 MPa · Tendência 2,5 s · prensa elétrica");
    v.medidor_taxa = taxa;
  }
};

class Layout : public ::testing::Test {
 protected:
  double agora = 100.0;
  SnapshotN1500 snap;
  QTemporaryDir dir;
  std::unique_ptr<ControladorEnsaio> ctl;  // outlives the screen, which is a view of it
  std::unique_ptr<TelaEnsaio> tela;

  void SetUp() override {
    snap.online = true;
    snap.erro = "";
    snap.seq = 1;
    snap.valor_tf = 0.0;
    snap.sample_time = agora;
    ConfigControladorEnsaio config;
    config.caminho_automacao = dir.filePath("automacao_ensaio.json");
    ctl = std::make_unique<ControladorEnsaio>(
        FontesEnsaio{[this] { return agora; }, [this] { return snap; }, {}, {}}, config);
    tela = std::make_unique<TelaEnsaio>(
        nullptr, *ctl, [] {},
        [](QLabel* l) { l->setText("●  PRENSA KDX · Série 12345 · ONLINE"); });
    ctl->execucao().definir_monitor_taxa(std::make_shared<MonitorDeTeste>());
    ctl->execucao().definir_ensaio("CP 10x20", DadosEnsaio{});
    ctl->execucao().zerar_painel_para_novo_ensaio(true);
    tela->definir_identificacao(
        QStringLiteral("CP 10x20  ·  Amostra 12  ·  Construtora Exemplo  ·  ensaio rápido"));
    // As inside the main window: its minimum is 640 x 440 whatever the screen would like.
    tela->setMinimumSize(640, 440);
    tela->show();
  }

  void redimensionar(QSize s) {
    tela->resize(s);
    QApplication::processEvents();
  }

  void leitura(double tf) {
    agora += 0.2;
    snap.seq++;
    snap.valor_tf = tf;
    snap.sample_time = agora;
    ctl->execucao().passo();
  }

  QScrollArea* rolagem() const { return tela->findChild<QScrollArea*>(); }

  // The longest footer texts: the invalidated run's status and the armed automatic start's.
  void rodape_com_textos_longos() {
    ctl->execucao().definir_status_painel(
        {QStringLiteral("ENSAIO INVALIDADO · COMUNICAÇÃO PERDIDA"), COR_VERMELHO},
        QStringLiteral("Aquisição interrompida. Este ensaio não pode ser salvo. Aguarde o N1500 "
                       "voltar ONLINE e inicie um novo ensaio."));
    ctl->execucao().definir_status_inicio_automatico(
        QStringLiteral("AUTO ARMADO · INICIA ACIMA DE 0.20 tf · CONFIRMA EM 0.6 s"), COR_VERDE);
    ctl->execucao().definir_legendas_relatorio_por_modo();
  }
};

// Every visible text of the screen gets at least the room it asks for, and no widget sticks out
// of its parent (a parent clips what sticks out).
void verificar_sem_corte(QWidget* raiz) {
  for (QWidget* w : raiz->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(raiz)) continue;
    auto* l = qobject_cast<QLabel*>(w);
    auto* b = qobject_cast<QAbstractButton*>(w);
    if ((!l && !b) || (l && l->text().isEmpty())) continue;
    const QString nome = l ? l->text() : b->text();
    if (l && l->wordWrap()) {
      EXPECT_GE(l->height(), l->heightForWidth(l->width())) << nome.toStdString();
    } else {
      EXPECT_GE(w->width(), w->sizeHint().width()) << nome.toStdString();
      EXPECT_GE(w->height(), w->sizeHint().height()) << nome.toStdString();
    }
    for (QWidget* c = w; c != raiz && c->parentWidget(); c = c->parentWidget()) {
      if (qobject_cast<QScrollArea*>(c->parentWidget()->parentWidget())) break;  // scrolls
      EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()))
          << nome.toStdString() << ": " << c->metaObject()->className() << " fora de "
          << c->parentWidget()->metaObject()->className();
    }
  }
}

// Where `w` lies on the screen.
QRect na_tela(const QWidget* w, const QWidget* raiz) {
  return QRect(w->mapTo(raiz, QPoint(0, 0)), w->size());
}

// The operator's controls: the top bar's button, the run and report buttons, the automatic
// start's box and its link.
std::vector<QWidget*> controles(const TelaEnsaio& t) {
  return {t.topbar()->botao_inicio(),
          t.botao_novo(),
          t.botao_iniciar(),
          t.botao_finalizar(),
          t.botao_salvar(),
          t.botao_relatorio_individual(),
          t.botao_relatorio_grupo(),
          t.check_inicio_automatico(),
          t.link_ajustar()};
}

std::string nome_de(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().left(30).toStdString();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().toStdString();
  return w->metaObject()->className();
}

// Every control is whole inside the screen and outside anything that scrolls: on screen
// without scrolling.
void verificar_controles_na_tela(const TelaEnsaio& t) {
  const QScrollArea* rolagem = t.findChild<QScrollArea*>();
  for (QWidget* c : controles(t)) {
    EXPECT_TRUE(c->isVisibleTo(&t)) << nome_de(c);
    EXPECT_TRUE(t.rect().contains(na_tela(c, &t))) << nome_de(c);
    EXPECT_FALSE(rolagem->isAncestorOf(c)) << nome_de(c) << " rola";
  }
}

// No two visible texts, controls or canvases cover each other (a widget and what it holds
// excepted); what lies in the scrolled content counts only where the viewport shows it.
void verificar_sem_sobreposicao(TelaEnsaio* raiz) {
  const QScrollArea* rolagem = raiz->findChild<QScrollArea*>();
  const QRect janela_rolagem = na_tela(rolagem->viewport(), raiz);
  struct Peca {
    QWidget* w;
    QRect r;
  };
  std::vector<Peca> pecas;
  for (QWidget* w : raiz->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(raiz)) continue;
    auto* l = qobject_cast<QLabel*>(w);
    const bool controle = qobject_cast<QAbstractButton*>(w) != nullptr;
    const bool canvas = w == raiz->canvas_curva() || w == raiz->canvas_medidor();
    if (!(controle || canvas || (l && !l->text().isEmpty()))) continue;
    QRect r = na_tela(w, raiz);
    if (rolagem->widget()->isAncestorOf(w)) r &= janela_rolagem;
    if (!r.isEmpty()) pecas.push_back({w, r});
  }
  for (std::size_t i = 0; i < pecas.size(); ++i) {
    for (std::size_t j = i + 1; j < pecas.size(); ++j) {
      QWidget* a = pecas[i].w;
      QWidget* b = pecas[j].w;
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      EXPECT_FALSE(pecas[i].r.intersects(pecas[j].r)) << nome_de(a) << " sobre " << nome_de(b);
    }
  }
}

// The level of concession a size reaches depends on the font's metrics (Arial's, or whatever
// stands in for it), so each case gives the range the fonts in use may reach.
struct CasoLayout {
  QSize tamanho;
  bool taxa_visivel;
  ArranjoCartoes cartoes;
  bool resultados_uma_linha;
  ArranjoRodape rodape;
  int nivel_min;
  int nivel_max;
  int altura_curva;  // the least height at level 0; 0: whatever the tightest leaves (>= 100)
};

TEST_F(Layout, ArranjoPorTamanhoSemCortarTexto) {
  using C = ArranjoCartoes;
  using R = ArranjoRodape;
  const CasoLayout casos[] = {
      // The rules as they are.
      {{1920, 1040}, true, C::LadoALado3x1, true, R::Lateral, 0, 0, 215},
      {{1360, 860}, true, C::LadoALado3x1, true, R::Lateral, 0, 0, 215},
      {{1280, 860}, true, C::LadoALado3x1, true, R::Lateral, 0, 0, 215},
      {{1024, 700}, true, C::LadoALado3x1, true, R::Lateral, 0, 0, 175},
      {{700, 1400}, true, C::Empilhados, false, R::TresLinhas, 0, 0, 215},
      {{1360, 860}, false, C::SoCurva, true, R::Lateral, 0, 0, 215},
      {{700, 1400}, false, C::SoCurva, false, R::TresLinhas, 0, 0, 215},
      // Run and report buttons cannot share a row below about 950 px.
      {{860, 900}, true, C::LadoALado3x1, true, R::Compacto, 0, 0, 215},
      // Short windows: half margins, tight ones, the compact top bar, folding, the tightest.
      {{1332, 646}, true, C::LadoALado3x1, true, R::Lateral, 0, 1, 175},
      {{1024, 560}, true, C::LadoALado3x1, true, R::Lateral, 1, 2, 145},
      {{1024, 500}, true, C::LadoALado3x1, true, R::Lateral, 2, 4, 145},
      // Below 720 px the cards stay stacked and the run buttons two by two, however short the
      // window: the cards scroll rather than a control leaving the window.
      {{700, 500}, true, C::Empilhados, true, R::ApertadoGrade, 4, 6, 145},
      {{640, 440}, true, C::Empilhados, true, R::ApertadoGrade, 5, 6, 0},
      {{640, 440}, false, C::SoCurva, true, R::ApertadoGrade, 4, 6, 0},
      // And back: the identification line returns to its place.
      {{1360, 860}, true, C::LadoALado3x1, true, R::Lateral, 0, 0, 215},
  };
  std::printf("Arial é desenhada com \"%s\"\n",
              qPrintable(QFontInfo(tela->label_status()->font()).family()));
  for (const CasoLayout& c : casos) {
    SCOPED_TRACE(testing::Message() << c.tamanho.width() << "x" << c.tamanho.height()
                                    << (c.taxa_visivel ? "" : " sem taxa"));
    tela->aplicar_visibilidade_taxa_ensaio(c.taxa_visivel);
    redimensionar(c.tamanho);
    ASSERT_EQ(tela->size(), c.tamanho);
    const ArranjoEnsaio& a = tela->arranjo();
    EXPECT_EQ(a.cartoes, c.cartoes);
    EXPECT_EQ(a.resultados_uma_linha, c.resultados_uma_linha);
    EXPECT_EQ(a.rodape, c.rodape);
    EXPECT_GE(a.nivel, c.nivel_min);
    EXPECT_LE(a.nivel, c.nivel_max);
    if (a.nivel == 0) {
      EXPECT_EQ(a.altura_curva, c.altura_curva);
    }
    EXPECT_GE(a.altura_curva, 100);
    EXPECT_GE(tela->canvas_curva()->height(), a.altura_curva);
    EXPECT_EQ(tela->topbar()->densidade(), std::min(a.nivel, 3));
    // The tightest arrangement shows the identification in the compact top bar.
    EXPECT_EQ(tela->topbar()->isAncestorOf(tela->label_identificacao()), a.nivel >= 5);
    EXPECT_TRUE(tela->label_identificacao()->isVisible());
    EXPECT_EQ(tela->card_taxa()->isVisible(), c.taxa_visivel);
    if (c.cartoes == C::LadoALado3x1 && a.nivel == 0 && c.tamanho.width() >= 1280) {
      // Weights 3 and 1, unless the rate card's texts need more (a wider font).
      const double razao = double(tela->card_curva()->width()) / tela->card_taxa()->width();
      if (tela->card_taxa()->width() > tela->card_taxa()->minimumWidth() + 2) {
        EXPECT_NEAR(razao, 3.0, 0.35);
      } else {
        EXPECT_LT(razao, 3.0);
      }
    }
    if (a.nivel < 6) {
      // No empty band under the footer: whatever height is spare went to the curve.
      const int fim_rodape =
          tela->rodape()->mapTo(tela.get(), QPoint(0, tela->rodape()->height())).y();
      EXPECT_GE(fim_rodape, c.tamanho.height() - 20) << "sobra " << c.tamanho.height() - fim_rodape;
    }
    if (c.tamanho.height() >= 1000) {
      EXPECT_GT(tela->canvas_curva()->height(), a.altura_curva + 150);
    }
    if (c.cartoes == C::Empilhados) {
      EXPECT_GT(tela->card_taxa()->y(), tela->card_curva()->geometry().bottom());
    }
    if (!c.resultados_uma_linha) {
      EXPECT_GT(tela->label_resistencia()->mapTo(tela.get(), QPoint()).y(),
                tela->label_forca()->mapTo(tela.get(), QPoint()).y() + 20);
    }

    QWidget* conteudo = rolagem()->widget();
    EXPECT_LE(conteudo->width(), rolagem()->viewport()->width());
    if (a.nivel < 6) {
      // Everything fits: no scrolling, the footer ends inside the window.
      EXPECT_EQ(conteudo->height(), rolagem()->viewport()->height());
      EXPECT_LE(tela->rodape()->mapTo(tela.get(), QPoint(0, tela->rodape()->height())).y(),
                c.tamanho.height());
    } else {
      EXPECT_GT(rolagem()->verticalScrollBar()->maximum(), 0);
    }
    verificar_sem_corte(tela.get());
  }
}

TEST_F(Layout, TextosLongosDoRodapeQuebramSemCortar) {
  rodape_com_textos_longos();
  for (QSize s : {QSize(640, 440), QSize(760, 640), QSize(920, 700), QSize(1366, 728)}) {
    SCOPED_TRACE(testing::Message() << s.width() << "x" << s.height());
    redimensionar(s);
    EXPECT_GE(tela->check_inicio_automatico()->width(),
              tela->check_inicio_automatico()->sizeHint().width());
    if (s.width() >= 720) {
      EXPECT_LT(tela->arranjo().nivel, 6) << "rolagem";
    }
    verificar_controles_na_tela(*tela);
    verificar_sem_corte(tela.get());
  }
}

// Any window from the smallest to full HD shows every control without scrolling, with the
// longest texts of the run, the rate card shown or hidden; from 720 px wide nothing scrolls,
// narrower only the stacked cards may.
TEST_F(Layout, CabeEmQualquerJanelaSemRolar) {
  tela->definir_identificacao(QStringLiteral(
      "CP 15x30  |  Amostra: CP-001  |  Cliente: Construtora Alfa  |  Prensa: 100 tf  |  Modo: "
      "AVANÇADO · LAUDO TÉCNICO  |  Aquisição: REAL · N1500 | Idade: 28 dias"));
  // A run with readings fills the rate card; then the footer gets its longest texts.
  tela->botao_iniciar()->click();
  for (double tf : {1.0, 2.0, 3.0}) leitura(tf);
  rodape_com_textos_longos();
  for (bool taxa : {true, false}) {
    tela->aplicar_visibilidade_taxa_ensaio(taxa);
    for (int w : {640, 700, 719, 760, 840, 920, 1024, 1366, 1920}) {
      for (int h : {440, 480, 560, 646, 768, 1040}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << (taxa ? "" : " sem taxa"));
        redimensionar({w, h});
        if (w >= 720) {
          EXPECT_LT(tela->arranjo().nivel, 6);
        }
        EXPECT_LE(tela->rodape()->mapTo(tela.get(), QPoint(0, tela->rodape()->height())).y(), h);
        verificar_controles_na_tela(*tela);
        verificar_sem_corte(tela.get());
      }
    }
  }
  EXPECT_EQ(tela->label_status()->text(),
            QStringLiteral("ENSAIO INVALIDADO · COMUNICAÇÃO PERDIDA"));
}

// In the tightest window the identification shows in the top bar in two lines at most; the
// whole text stays in its tooltip and comes back with room.
TEST_F(Layout, IdentificacaoLongaNaBarraCompacta) {
  const QString longa = QStringLiteral(
      "CP 15x30  |  Amostra: 1  |  Cliente: Construtora Exemplo  |  Prensa: 100 tf  |  Modo: "
      "RÁPIDO · CONTROLE INTERNO  |  Aquisição: REAL · N1500");
  tela->definir_identificacao(longa);
  QLabel* id = tela->label_identificacao();
  redimensionar({640, 440});
  ASSERT_GE(tela->arranjo().nivel, 5);
  EXPECT_LE(id->text().count(QLatin1Char('\n')), 1);
  EXPECT_TRUE(id->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(id->toolTip(), longa);
  EXPECT_LE(id->height(), 2 * id->fontMetrics().lineSpacing() + 2);
  for (const QString& linha : id->text().split(QLatin1Char('\n')))
    EXPECT_LE(id->fontMetrics().horizontalAdvance(linha), id->width());
  redimensionar({1360, 860});
  EXPECT_EQ(id->text(), longa);
  EXPECT_TRUE(id->toolTip().isEmpty());
}

// A status that grows once the tightest arrangement is set (the press's name arrives) moves the
// compact bar to two rows, and the screen arranges itself again to still fit.
TEST_F(Layout, StatusMaisLongoRearranjaATelaApertada) {
  redimensionar({640, 440});
  ASSERT_EQ(tela->topbar()->arranjo(), 4);
  tela->topbar()->status()->setText(
      QStringLiteral("●  PRENSA HIDRÁULICA KDX 2000 kN · Série 2026-000123 · ONLINE"));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(tela->topbar()->arranjo(), 5);
  const ArranjoEnsaio& a = tela->arranjo();
  if (a.nivel < 6) {
    EXPECT_LE(tela->rodape()->mapTo(tela.get(), QPoint(0, tela->rodape()->height())).y(), 440);
  } else {
    EXPECT_GT(rolagem()->verticalScrollBar()->maximum(), 0);  // reachable, never cut
  }
  verificar_sem_corte(tela.get());
}

// A sample repaints the curve and the changed labels, and lays nothing out again.
TEST_F(Layout, AmostraSoRepintaSemRefazerOLayout) {
  redimensionar({1360, 860});
  tela->botao_iniciar()->click();
  for (double tf : {6.0, 6.2, 6.4}) leitura(tf);  // the labels reserve their room
  // A layout change climbs one level of widgets per pass of the event loop.
  for (int i = 0; i < 10; ++i) QApplication::processEvents();

  struct Contador : QObject {
    QWidget* raiz = nullptr;
    QWidget* canvas = nullptr;
    int layouts = 0, pinturas = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || (w != raiz && !raiz->isAncestorOf(w))) return false;
      if (e->type() == QEvent::LayoutRequest && w->layout()) {
        ++layouts;
      }
      if (e->type() == QEvent::Paint && w == canvas) ++pinturas;
      return false;
    }
  } contador;
  contador.raiz = tela.get();
  contador.canvas = tela->canvas_curva();
  qApp->installEventFilter(&contador);
  const QString taxa_antes = tela->label_taxa()->text();
  for (int i = 0; i < 5; ++i) {
    leitura(6.5 + 0.3 * i);
    tela->repaint();  // paints what is pending now, like the next frame would
    QApplication::processEvents();
  }
  qApp->removeEventFilter(&contador);
  EXPECT_NE(tela->label_taxa()->text(), taxa_antes);
  EXPECT_EQ(tela->label_carga()->text(), QStringLiteral("7,70 tf"));
  EXPECT_EQ(contador.layouts, 0);
  EXPECT_GE(contador.pinturas, 5);
}

// The curve on the screen during a run; with KORVA_CAPTURAS set, pictures for a person to look
// at are written there.
TEST_F(Layout, CurvaDoEnsaioNaTela) {
  const QByteArray pasta = qgetenv("KORVA_CAPTURAS");
  for (QSize s : {QSize(1366, 728), QSize(700, 500), QSize(640, 440)}) {
    redimensionar(s);
    tela->botao_iniciar()->click();
    // A hand-pumped load: rising in strokes to about 24 tf, then the rupture and its tail.
    double carga = 0.0;
    for (int i = 0; i < 300 && ctl->execucao().estado().ensaio_ativo; ++i) {
      carga = i < 260 ? 0.09 * i + 0.4 * std::sin(i * 0.9) : carga * 0.8;
      if (ctl->execucao().registrar_amostra_ensaio(std::max(0.0, carga), 0.2)) break;
    }
    QApplication::processEvents();
    const EscalaGrafico e = tela->canvas_curva()->escala();
    ASSERT_TRUE(e.indice_pico);
    const QImage img = tela->canvas_curva()->grab().toImage();
    const int x = int(e.x(ctl->execucao().estado().historico_tempo[*e.indice_pico]));
    const int y = int(e.y(e.pico_mpa));
    EXPECT_EQ(img.pixelColor(x, y), QColor(COR_AMARELO)) << "marcador do pico";
    if (!pasta.isEmpty())
      tela->grab().save(QString::fromLocal8Bit(pasta) +
                        QStringLiteral("/tela_ensaio_%1x%2.png").arg(s.width()).arg(s.height()));
    if (!pasta.isEmpty())
      rolagem()->widget()->grab().save(
          QString::fromLocal8Bit(pasta) +
          QStringLiteral("/conteudo_%1x%2.png").arg(s.width()).arg(s.height()));
  }
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// The screen inside the main window on the monitors of a lab PC: the window's size is what the
// safe geometry gives for each work area. Below 720 px the cards stack and the run buttons form
// a 2 x 2 grid; every control is on screen without scrolling, nothing overlaps, and Tab reaches
// every button that can act.
TEST_F(Layout, NaJanelaDeCadaMonitor) {
  tela->definir_identificacao(QStringLiteral(
      "CP 15x30  |  Amostra: CP-001  |  Cliente: Construtora Alfa  |  Prensa: 100 tf  |  Modo: "
      "AVANÇADO · LAUDO TÉCNICO  |  Aquisição: REAL · N1500 | Idade: 28 dias"));
  const QByteArray pasta = qgetenv("KORVA_CAPTURAS");
  const struct {
    QSize monitor, janela;
  } casos[] = {{{640, 440}, {606, 358}}, {{1366, 768}, {1332, 686}}, {{1920, 1080}, {1360, 860}}};
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message()
                 << "monitor " << c.monitor.width() << "x" << c.monitor.height());
    const GeometriaJanela g =
        calcular_geometria_segura({0, 0, c.monitor.width(), c.monitor.height()});
    tela->setMinimumSize(g.largura_minima, g.altura_minima);
    redimensionar({g.largura, g.altura});
    ASSERT_EQ(tela->size(), c.janela);
    const ArranjoEnsaio& a = tela->arranjo();
    if (c.janela.width() < 720) {
      EXPECT_EQ(a.cartoes, ArranjoCartoes::Empilhados);
      EXPECT_GT(tela->card_taxa()->y(), tela->card_curva()->geometry().bottom());
      // Short as well: the stacked rate card puts its gauge beside the rate.
      EXPECT_TRUE(a.taxa_em_colunas);
      EXPECT_GT(na_tela(tela->canvas_medidor(), tela.get()).left(),
                na_tela(tela->label_taxa(), tela.get()).right());
      const QRect novo = na_tela(tela->botao_novo(), tela.get());
      const QRect iniciar = na_tela(tela->botao_iniciar(), tela.get());
      const QRect finalizar = na_tela(tela->botao_finalizar(), tela.get());
      const QRect salvar = na_tela(tela->botao_salvar(), tela.get());
      EXPECT_EQ(novo.top(), iniciar.top());
      EXPECT_EQ(finalizar.top(), salvar.top());
      EXPECT_GT(finalizar.top(), novo.bottom());
      EXPECT_EQ(novo.left(), finalizar.left());
      EXPECT_EQ(iniciar.left(), salvar.left());
      EXPECT_EQ(novo.width(), iniciar.width());
      EXPECT_EQ(finalizar.width(), salvar.width());
      // Stretched: the grid takes the footer's width.
      EXPECT_GT(novo.width() + iniciar.width(), tela->rodape()->width() / 2);
    } else {
      EXPECT_LT(a.nivel, 6);
    }
    verificar_controles_na_tela(*tela);
    verificar_sem_sobreposicao(tela.get());
    verificar_sem_corte(tela.get());

    // Tab from the top bar walks every button that can act.
    QApplication::setActiveWindow(tela.get());
    tela->topbar()->botao_inicio()->setFocus(Qt::TabFocusReason);
    std::set<QWidget*> alcancados;
    for (int i = 0; i < 40; ++i) {
      alcancados.insert(QApplication::focusWidget());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* w : controles(*tela)) {
      if (qobject_cast<QAbstractButton*>(w) && w->isEnabled()) {
        EXPECT_TRUE(alcancados.count(w)) << nome_de(w);
      }
    }
    if (!pasta.isEmpty()) {
      tela->grab().save(QString::fromLocal8Bit(pasta) +
                        QStringLiteral("/tela_ensaio_monitor_%1x%2.png")
                            .arg(c.monitor.width())
                            .arg(c.monitor.height()));
    }
  }
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// The rate card's statistics line on the usual monitors, with its shortest and widest figures:
// each text is shown whole inside the card's margins, whichever text came before it.
TEST_F(Layout, EstatisticasDaTaxaInteirasNoCartao) {
  const QString medias[] = {QStringLiteral("Média: --"), QStringLiteral("Média: 0.00 MPa/s"),
                            QStringLiteral("Média: 12.34 MPa/s")};
  const QString faixas[] = {QStringLiteral("Tendência na faixa normativa: --"),
                            QStringLiteral("Tendência na faixa normativa: 0.0%"),
                            QStringLiteral("Tendência na faixa normativa: 100.0%")};
  for (const QSize s : {QSize(1332, 686), QSize(1366, 768), QSize(1360, 860), QSize(1024, 700)}) {
    tela->setMinimumSize(0, 0);
    redimensionar(s);
    for (const QString& media : medias) {
      for (const QString& faixa : faixas) {
        SCOPED_TRACE(testing::Message() << s.width() << "x" << s.height() << " "
                                        << media.toStdString() << " / " << faixa.toStdString());
        VistaTaxa& v = ctl->execucao().vista_taxa();
        v.media = media;
        v.dentro_faixa = faixa;
        tela->renderizar();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        QWidget* card = tela->card_taxa();
        // The body's side margin is the room the card keeps free inside its border.
        const int margem = 14;
        const QRect dentro = card->rect().adjusted(margem, 0, -margem, 0);
        for (QLabel* l : {tela->label_media(), tela->label_dentro_faixa()}) {
          EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()))
              << l->text().toStdString() << " cortado";
          const QRect r(l->mapTo(card, QPoint()), l->size());
          EXPECT_TRUE(dentro.contains(r)) << l->text().toStdString() << " em x " << r.left() << ".."
                                          << r.right() << " de " << card->width();
        }
      }
    }
  }
}

}  // namespace
}  // namespace korva
