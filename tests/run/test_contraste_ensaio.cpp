// Every state text of the test screen against the background it is drawn on: the labels are read
// from a real screen as a run goes through its states, the backgrounds from the painted footer,
// card and top bar; the rate guidance and trend texts from the functions that choose them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <deque>
#include <set>

#include "base/paleta.h"
#include "press/status_conexao.h"
#include "run/monitor_taxa.h"
#include "run/tela_ensaio.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/contraste.h"

namespace korva {
namespace {

QColor cor(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

// A pixel of the widget's own face, clear of its border and of what it holds.
QColor face_de(QWidget* w) { return w->grab().toImage().pixelColor(4, 4); }

struct Leitura {
  std::string momento;
  QString texto;
  QColor cor, fundo;
};

class ContrasteEnsaio : public ::testing::Test {
 protected:
  double agora = 500.0;
  SnapshotN1500 snap;
  QTemporaryDir dir;
  std::unique_ptr<ControladorEnsaio> ctl;
  std::unique_ptr<TelaEnsaio> tela;
  std::vector<Leitura> lidas;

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
        nullptr, *ctl, [] {}, [](QLabel*) {});
    tela->definir_apresentador_erro([](const QString&, const QString&) {});
    ctl->execucao().definir_ensaio("CP 10x20", DadosEnsaio{});
    tela->resize(1280, 860);
    tela->show();
    QCoreApplication::processEvents();
  }

  void leitura(double tf, double dt = 0.2) {
    agora += dt;
    snap.seq++;
    snap.valor_tf = tf;
    snap.sample_time = agora;
    ctl->execucao().passo();
  }

  // The state texts as the screen shows them now, each with what it is drawn on.
  void registrar(const char* momento) {
    QCoreApplication::processEvents();
    const QColor rodape = face_de(tela->rodape()), card = face_de(tela->card_taxa());
    const QColor caixa = face_de(tela->label_titulo_carga()->parentWidget());
    const std::pair<QLabel*, QColor> rotulos[] = {
        {tela->label_status(), rodape},    {tela->label_status_auto(), rodape},
        {tela->label_resultado(), rodape}, {tela->label_orientacao(), card},
        {tela->label_tendencia(), card},   {tela->label_titulo_carga(), caixa}};
    for (const auto& [l, fundo] : rotulos)
      if (!l->text().isEmpty()) lidas.push_back({momento, l->text(), cor(l), fundo});
  }

  bool mostrou(const QString& texto) const {
    return std::any_of(lidas.begin(), lidas.end(),
                       [&](const Leitura& l) { return l.texto == texto; });
  }
};

TEST_F(ContrasteEnsaio, TextosDeEstadoDaTelaLegiveis) {
  // Each new start over an unsaved result is the operator's choice here.
  teste::RoteiroDialogos descartar(std::deque<int>(8, 1));
  registrar("inicial");
  ctl->execucao().zerar_painel_para_novo_ensaio(true);
  registrar("aguardando atividade");
  ctl->execucao().zerar_painel_para_novo_ensaio(false);
  registrar("aguardando início");
  leitura(2.0);  // the load on the press, live
  registrar("carga ao vivo");

  snap.online = false;
  tela->botao_iniciar()->click();
  registrar("sem N1500");

  snap.online = true;
  snap.sample_time = agora;
  tela->botao_iniciar()->click();
  registrar("em andamento");
  leitura(0.4);
  leitura(0.3);
  tela->botao_finalizar()->click();
  registrar("finalizado manualmente");
  teste::capturar(tela.get(), "contraste_finalizado", {QSize(1332, 646)});

  tela->botao_iniciar()->click();
  leitura(6.0);
  leitura(12.35);
  leitura(9.0);
  registrar("rompimento detectado");
  leitura(4.0, 1.0);
  leitura(1.0, 1.0);
  registrar("rompimento registrado");

  tela->botao_iniciar()->click();
  leitura(3.0);
  snap.valor_tf.reset();
  ctl->execucao().passo();
  registrar("comunicação perdida");
  tela->botao_finalizar()->click();
  registrar("não salvável");
  teste::capturar(tela.get(), "contraste_invalidado", {QSize(1332, 646)});

  // The texts the operators could not read are among those checked.
  EXPECT_TRUE(mostrou(QStringLiteral("ENSAIO FINALIZADO MANUALMENTE")));
  EXPECT_TRUE(mostrou(QStringLiteral("MEDIÇÃO ENCERRADA")));
  EXPECT_TRUE(mostrou(QStringLiteral("ROMPIMENTO REGISTRADO")));
  EXPECT_TRUE(mostrou(QStringLiteral("AGUARDANDO N1500 ONLINE")));
  EXPECT_TRUE(mostrou(QStringLiteral("CARGA ATUAL · AO VIVO")));
  for (const Leitura& l : lidas)
    EXPECT_GE(razao_contraste(l.cor, l.fundo), CONTRASTE_MINIMO_TEXTO)
        << l.momento << ": \"" << l.texto.toStdString() << "\" " << l.cor.name().toStdString()
        << " em " << l.fundo.name().toStdString();
}

TEST_F(ContrasteEnsaio, OrientacaoETendenciaNoCardDaTaxa) {
  const QColor card = face_de(tela->card_taxa());
  EXPECT_EQ(card, QColor(COR_CARD));
  // Every guidance the rate can get, in every direction, with and without a band.
  std::set<std::pair<QString, QString>> textos;
  FaixaTaxa faixa;
  faixa.min = 0.25;
  faixa.max = 0.75;
  ConfiguracaoOrientacaoTaxa config;
  config.margem = 0.05;
  for (SentidoTaxa sentido : {SentidoTaxa::estavel, SentidoTaxa::subindo, SentidoTaxa::caindo}) {
    for (int i = 0; i <= 120; ++i) {
      const TextoCor t = obter_orientacao_operador(i / 100.0, faixa, config, sentido).mensagem;
      textos.insert({t.texto, t.cor});
    }
    const TextoCor sem =
        obter_orientacao_operador(0.5, std::nullopt, std::nullopt, sentido).mensagem;
    textos.insert({sem.texto, sem.cor});
    const TextoCor tendencia = texto_tendencia(sentido);
    textos.insert({tendencia.texto, tendencia.cor});
  }
  EXPECT_GE(textos.size(), 12u);  // the sweep did reach the guidance's zones
  for (const auto& [texto, c] : textos)
    EXPECT_GE(razao_contraste(QColor(c), card), CONTRASTE_MINIMO_TEXTO)
        << texto.toStdString() << " " << c.toStdString();
}

TEST_F(ContrasteEnsaio, StatusDaConexaoNaBarraDoTopo) {
  QLabel* status = tela->topbar()->status();
  const QColor fundo = status->palette().color(QPalette::Window);
  EXPECT_TRUE(status->autoFillBackground());
  EXPECT_EQ(fundo, QColor(COR_PAINEL));
  StatusConexao conexao;
  for (bool online : {true, false}) {
    conexao.definir_status_conexao(online);
    const TextoCor t = conexao.texto_compacto();
    EXPECT_GE(razao_contraste(QColor(t.cor), fundo), CONTRASTE_MINIMO_TEXTO)
        << t.texto.toStdString();
  }
}

}  // namespace
}  // namespace korva
