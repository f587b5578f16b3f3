// The real client and the acquisition service over a pty serial line, against the independent
// Modbus peer (pymodbus) acting as the indicator.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>

#include "base/formato.h"
#include "press/apoio_n1500.h"
#include "press/comunicacao_n1500.h"
#include "press/hardware_n1500.h"

namespace korva {
namespace {

using teste::esperar_ate;

class LinhaN1500 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(par_.ok()) << "socat could not make the pty pair";
    peer_ = std::make_unique<teste::PeerN1500>(par_.lado_b(), dir_.filePath("controle.json"), 4000);
    ASSERT_TRUE(peer_->ok()) << peer_->saida().toStdString();
  }
  ConfigN1500 config(int casas = 2) const {
    ConfigN1500 c;
    c.porta = par_.lado_a();
    c.casas_decimais = casas;
    c.timeout_s = 0.3;
    return c;
  }
  QString caminho_config() const { return dir_.filePath("comunicacao_n1500.json"); }
  void gravar_config(const Json& j) {
    teste::gravar_texto(caminho_config(), QByteArray::fromStdString(j.dump(2)));
  }

  QTemporaryDir dir_;
  teste::ParPty par_;
  std::unique_ptr<teste::PeerN1500> peer_;
};

TEST_F(LinhaN1500, EscalaESinalDaPV) {
  struct Caso {
    int registro;
    int casas;
    int int16;
    double tf;
  };
  const std::vector<Caso> casos = {
      {0x0FA0, 2, 4000, 40.00}, {0xFFFF, 2, -1, -0.01}, {0x8000, 2, -32768, -327.68},
      {35, 0, 35, 35.0},        {35, -1, 35, 35.0},     {0x7FFF, 3, 32767, 32.767},
  };
  for (const auto& c : casos) {
    ASSERT_TRUE(peer_->definir(c.registro));
    N1500Client cliente(config(c.casas));
    ASSERT_TRUE(cliente.conectar()) << cliente.ultimo_erro().toStdString();
    EXPECT_TRUE(cliente.conectado());
    const auto l = cliente.ler_pv();
    ASSERT_TRUE(l) << cliente.ultimo_erro().toStdString();
    EXPECT_EQ(cliente.ultimo_erro(), "");
    EXPECT_EQ(l->bruto_uint16, c.registro);
    EXPECT_EQ(l->bruto_int16, c.int16);
    EXPECT_DOUBLE_EQ(l->valor_tf, c.tf);
    cliente.desconectar();
    EXPECT_FALSE(cliente.conectado());
  }

  ASSERT_TRUE(peer_->definir(0x0FA0));
  N1500Client cliente(config());
  const auto r = cliente.testar_comunicacao();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.mensagem, "Comunicação OK · PV = 40.00 tf");
  ASSERT_TRUE(r.leitura);
  EXPECT_FALSE(cliente.conectado());  // the test always closes again
}

TEST_F(LinhaN1500, TempoEsgotadoEExcecao) {
  // A silent indicator and a wrong unit address both end in a time-out with its kind named.
  ASSERT_TRUE(peer_->definir(4000, "mudo"));
  N1500Client mudo(config());
  ASSERT_TRUE(mudo.conectar());
  EXPECT_FALSE(mudo.ler_pv());
  EXPECT_TRUE(mudo.ultimo_erro().startsWith("TempoEsgotado: ")) << mudo.ultimo_erro().toStdString();
  const auto r = mudo.testar_comunicacao();
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.mensagem.startsWith("TempoEsgotado: "));

  ASSERT_TRUE(peer_->definir(4000, "normal"));
  ConfigN1500 outro = config();
  outro.endereco = 7;
  N1500Client errado(outro);
  ASSERT_TRUE(errado.conectar());
  EXPECT_FALSE(errado.ler_pv());
  EXPECT_TRUE(errado.ultimo_erro().startsWith("TempoEsgotado: "));

  ASSERT_TRUE(peer_->definir(4000, "excecao"));
  N1500Client cliente(config());
  ASSERT_TRUE(cliente.conectar());
  EXPECT_FALSE(cliente.ler_pv());
  EXPECT_TRUE(cliente.ultimo_erro().startsWith("Resposta Modbus de erro: "));
  EXPECT_TRUE(cliente.ultimo_erro().contains("código de exceção 2"))
      << cliente.ultimo_erro().toStdString();

  // The same open client reads again once the indicator answers properly: nothing stale is left
  // in the line after the failures.
  ASSERT_TRUE(peer_->definir(1234, "normal"));
  const auto l = cliente.ler_pv();
  ASSERT_TRUE(l) << cliente.ultimo_erro().toStdString();
  EXPECT_EQ(l->bruto_uint16, 1234);
  EXPECT_EQ(cliente.ultimo_erro(), "");
}

// The kind of each failure comes from the protocol, not from its text: a silent indicator, a
// spoiled CRC and an exception answer are told apart, and a good reading clears the kind.
TEST_F(LinhaN1500, TipoDaFalha) {
  struct Caso {
    Json controle;
    TipoFalhaN1500 tipo;
  };
  const std::vector<Caso> casos = {
      {{{"modo", "mudo"}}, TipoFalhaN1500::TempoEsgotado},
      {{{"modo", "normal"}, {"crc", true}}, TipoFalhaN1500::Crc},
      {{{"modo", "excecao"}}, TipoFalhaN1500::Excecao},
      {{{"modo", "normal"}}, TipoFalhaN1500::Nenhuma},
  };
  N1500Client cliente(config());
  EXPECT_EQ(cliente.tipo_ultima_falha(), TipoFalhaN1500::Nenhuma);
  EXPECT_FALSE(cliente.ler_pv());  // not open
  EXPECT_EQ(cliente.tipo_ultima_falha(), TipoFalhaN1500::Outra);
  ASSERT_TRUE(cliente.conectar());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.controle.dump());
    Json controle = c.controle;
    controle["valor"] = 4000;
    ASSERT_TRUE(peer_->controlar(controle));
    const auto l = cliente.ler_pv();
    EXPECT_EQ(l.has_value(), c.tipo == TipoFalhaN1500::Nenhuma)
        << cliente.ultimo_erro().toStdString();
    EXPECT_EQ(cliente.tipo_ultima_falha(), c.tipo) << cliente.ultimo_erro().toStdString();
  }
  ConfigN1500 sem_porta = config();
  sem_porta.porta = dir_.filePath("nao_existe");
  N1500Client ausente(sem_porta);
  EXPECT_FALSE(ausente.conectar());
  EXPECT_EQ(ausente.tipo_ultima_falha(), TipoFalhaN1500::Outra);
}

// RTU carries no transaction id. The peer numbers its answers by request and answers the first one
// after the time-out: that late answer must be drained, never read as the answer to the retry or
// to the next request.
TEST_F(LinhaN1500, RespostaAtrasadaNuncaEAtribuidaAOutroPedido) {
  for (const int tentativas : {0, 1}) {
    SCOPED_TRACE(tentativas);
    ASSERT_TRUE(peer_->controlar(
        {{"valor", 0}, {"contar", true}, {"atraso_s", 0.45}, {"atrasar", Json::array({1})}}));
    ConfigN1500 c = config(0);  // timeout_s 0.3: request 1 is answered 0.15 s after it
    c.tentativas = tentativas;
    N1500Client cliente(c);
    ASSERT_TRUE(cliente.conectar());

    std::vector<int> lidos;
    if (tentativas == 0) {
      EXPECT_FALSE(cliente.ler_pv());
      EXPECT_TRUE(cliente.ultimo_erro().startsWith("TempoEsgotado: "));
    }
    // With a retry the same call sends request 2; without one, the next call does.
    while (lidos.size() < 3) {
      const auto l = cliente.ler_pv();
      ASSERT_TRUE(l) << cliente.ultimo_erro().toStdString();
      lidos.push_back(l->bruto_int16);
    }
    EXPECT_EQ(lidos, (std::vector<int>{2, 3, 4}));
  }
}

TEST_F(LinhaN1500, BuscaComOClienteRealAchaOIndicadorNoPty) {
  QTemporaryDir vazio;
  const std::vector<PortaSerialInfo> portas = {teste::porta_cp210x(vazio.filePath("ttyUSB9")),
                                               teste::porta_cp210x(par_.lado_a())};
  const auto r =
      localizar_n1500_cp210x(Json{{"casas_decimais", "2"}}, {}, {}, portas, {}, caminho_config());
  ASSERT_TRUE(r.config) << r.mensagem.toStdString();
  EXPECT_EQ(r.config->porta, par_.lado_a());
  EXPECT_EQ(r.leitura->bruto_uint16, 4000);
  EXPECT_EQ(r.mensagem, "Comunicação OK · PV = 40.00 tf");
}

// The real program, closed while the indicator is silent in the middle of a request: the window
// goes at once and the process ends within 5.5 s whatever the time-out. With 3 s the worker skips
// its retry and is joined; with 10 s the stop gives up after 4 s and the process ends without
// waiting for it.
TEST_F(LinhaN1500, ProgramaFechadoComOIndicadorMudoTerminaLogo) {
  ASSERT_TRUE(peer_->definir(4000, "mudo"));
  for (const char* timeout : {"3.0", "10.0"}) {
    SCOPED_TRACE(timeout);
    QTemporaryDir dados;
    teste::gravar_texto(
        dados.filePath("comunicacao_n1500.json"),
        QByteArray::fromStdString(
            Json{{"porta", par_.lado_a().toStdString()}, {"timeout_s", timeout}}.dump()));
    QProcess app;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("KDX_KORVA_DATA_DIR", dados.path());
    amb.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(amb);
    app.setProcessChannelMode(QProcess::MergedChannels);
    // --medir-inicio closes the window right after its first paint; the first request to the
    // silent indicator is then under way.
    app.start(KORVA_APP_PATH, {"--medir-inicio"});
    ASSERT_TRUE(app.waitForStarted(5000));
    QByteArray saida;
    QElapsedTimer desde_fechar;
    while (!saida.contains("inicio:") && app.state() != QProcess::NotRunning) {
      app.waitForReadyRead(100);
      saida += app.readAll();
    }
    desde_fechar.start();
    ASSERT_TRUE(saida.contains("inicio:")) << saida.toStdString();
    ASSERT_TRUE(app.waitForFinished(15000));
    const double segundos = desde_fechar.elapsed() / 1000.0;
    std::printf("encerramento com timeout_s %s: %.2f s\n", timeout, segundos);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_LT(segundos, 5.5);
  }
}

class ServicoNaLinha : public LinhaN1500 {
 protected:
  DependenciasN1500 dep() {
    DependenciasN1500 d;
    d.caminho_config = caminho_config();
    d.listador = [] { return std::vector<PortaSerialInfo>{}; };  // no converter to search
    return d;
  }
  Json arquivo(const char* casas = "2") const {
    return Json{
        {"porta", par_.lado_a().toStdString()}, {"casas_decimais", casas}, {"timeout_s", "0,3"}};
  }
  // The first snapshot that satisfies `condicao`.
  static std::optional<SnapshotN1500> aguardar(N1500HardwareService& s,
                                               const std::function<bool(const SnapshotN1500&)>& c,
                                               int ms = 8000) {
    SnapshotN1500 x;
    if (!esperar_ate(
            [&] {
              x = s.snapshot();
              return c(x);
            },
            ms)) {
      return std::nullopt;
    }
    return x;
  }
};

TEST_F(ServicoNaLinha, OnlineFalhaEVoltaComSeqESampleTime) {
  gravar_config(arquivo());
  N1500HardwareService s({.leitura_s = 0.2, .reconexao_s = 0.3, .autodeteccao_s = 10.0}, dep());
  s.start();
  const auto on = aguardar(s, [](const SnapshotN1500& x) { return x.seq >= 2; });
  ASSERT_TRUE(on);
  EXPECT_TRUE(on->online);
  EXPECT_EQ(on->erro, "");
  EXPECT_EQ(on->porta, par_.lado_a());
  EXPECT_DOUBLE_EQ(*on->valor_tf, 40.0);
  EXPECT_EQ(on->bruto_int16, 4000);
  EXPECT_EQ(on->bruto_uint16, 4000);
  ASSERT_TRUE(on->sample_time);
  EXPECT_NEAR(*on->sample_time, relogio_monotonico(), 1.0);
  ASSERT_TRUE(on->config);
  EXPECT_DOUBLE_EQ(on->config->timeout_s, 0.3);

  ASSERT_TRUE(peer_->definir(0xFFFF, "mudo"));
  const auto off = aguardar(s, [](const SnapshotN1500& x) { return !x.online; });
  ASSERT_TRUE(off);
  EXPECT_TRUE(off->erro.startsWith("TempoEsgotado: ")) << off->erro.toStdString();
  EXPECT_FALSE(off->valor_tf);
  EXPECT_FALSE(off->bruto_int16);
  EXPECT_FALSE(off->bruto_uint16);
  EXPECT_FALSE(off->sample_time);
  EXPECT_EQ(off->porta, par_.lado_a());
  EXPECT_TRUE(off->config);
  QThread::msleep(800);
  EXPECT_EQ(s.snapshot().seq, off->seq);

  ASSERT_TRUE(peer_->definir(0xFFFF, "normal"));
  const auto volta = aguardar(s, [](const SnapshotN1500& x) { return x.online; });
  ASSERT_TRUE(volta);
  EXPECT_EQ(volta->seq, off->seq + 1);
  EXPECT_DOUBLE_EQ(*volta->valor_tf, -0.01);
  EXPECT_GT(*volta->sample_time, *on->sample_time);
  s.stop();
  EXPECT_FALSE(s.worker_vivo());
  EXPECT_TRUE(s.snapshot().online);  // the last snapshot stays after a stop
}

TEST_F(ServicoNaLinha, ReconectaQuandoOIndicadorVolta) {
  gravar_config(arquivo());
  N1500HardwareService s({.leitura_s = 0.05, .reconexao_s = 0.3, .autodeteccao_s = 10.0}, dep());
  s.start();
  ASSERT_TRUE(aguardar(s, [](const SnapshotN1500& x) { return x.online; }));

  peer_->parar();  // the indicator goes away altogether
  const auto off = aguardar(s, [](const SnapshotN1500& x) { return !x.online; });
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->erro.isEmpty());

  peer_->iniciar();
  ASSERT_TRUE(peer_->ok());
  ASSERT_TRUE(peer_->definir(2500));
  const auto volta = aguardar(
      s, [](const SnapshotN1500& x) { return x.online && x.valor_tf && *x.valor_tf == 25.0; });
  ASSERT_TRUE(volta);
  EXPECT_GT(volta->seq, off->seq);
  s.stop();
}

TEST_F(ServicoNaLinha, MudancaDeCasasDecimaisNoArquivoValeNoProximoPasso) {
  gravar_config(arquivo("2"));
  N1500HardwareService s({.leitura_s = 0.05, .reconexao_s = 0.3, .autodeteccao_s = 10.0}, dep());
  s.start();
  const auto antes = aguardar(s, [](const SnapshotN1500& x) { return x.online; });
  ASSERT_TRUE(antes);
  EXPECT_DOUBLE_EQ(*antes->valor_tf, 40.0);

  // Another window rewrites the file, decimal places as a JSON integer. A pass that had read the
  // file just before may still publish on the old scale; the one after must use the new one.
  Json j = arquivo();
  j["casas_decimais"] = 3;
  const long long seq = s.snapshot().seq;
  gravar_config(j);
  const auto depois =
      aguardar(s, [&](const SnapshotN1500& x) { return x.online && x.seq >= seq + 2; });
  ASSERT_TRUE(depois);
  EXPECT_DOUBLE_EQ(*depois->valor_tf, 4.0);
  ASSERT_TRUE(depois->config);
  EXPECT_EQ(depois->config->casas_decimais, 3);
  s.stop();
}

}  // namespace
}  // namespace korva
