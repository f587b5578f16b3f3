// The diagnostics window against the independent Modbus peer (pymodbus) on a pty line: tests,
// continuous reading, the counters, a silent indicator while the window keeps answering, and the
// acquisition service handed back once the port is closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <mutex>

#include "base/geometria_ferramenta.h"
#include "press/apoio_n1500.h"
#include "press/hardware_n1500.h"
#include "screens/diagnostico_n1500.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/sobreposicao.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"
#include "widgets/geometria_janela.h"

namespace korva::diagnostico_n1500 {
namespace {

using teste::esperar;

// The message of a log line, without its "[HH:MM:SS] ".
QStringList mensagens(const DiagnosticoN1500App* app) {
  QStringList r;
  for (const QString& l : app->linhas_log()) {
    EXPECT_TRUE(l.size() > 11 && l[0] == '[' && l[9] == ']' && l[10] == ' ') << l.toStdString();
    r << l.mid(11);
  }
  return r;
}

// What every client did, in order, tagged by who made it: the window's clients and the
// service's are told apart, so the order of the port's hand-over can be checked.
struct Diario {
  std::mutex m;
  std::vector<QString> eventos;
  void anotar(const QString& e) {
    std::lock_guard t(m);
    eventos.push_back(e);
  }
  std::vector<QString> copia() {
    std::lock_guard t(m);
    return eventos;
  }
};

class ClienteAnotado : public ClienteN1500 {
 public:
  ClienteAnotado(std::shared_ptr<Diario> d, QString dono, const ConfigN1500& c)
      : d_(std::move(d)), dono_(std::move(dono)), real_(c) {}
  bool conectar() override {
    const bool ok = real_.conectar();
    if (ok) d_->anotar(dono_ + ":abriu");
    return ok;
  }
  void desconectar() override {
    const bool estava = real_.conectado();
    real_.desconectar();
    if (estava) d_->anotar(dono_ + ":fechou");
  }
  bool conectado() const override { return real_.conectado(); }
  std::optional<LeituraPV> ler_pv() override {
    real_.definir_cancelamento([this] { return cancelado(); });
    return real_.ler_pv();
  }
  QString ultimo_erro() const override { return real_.ultimo_erro(); }
  TipoFalhaN1500 tipo_ultima_falha() const override { return real_.tipo_ultima_falha(); }
  const ConfigN1500& config() const override { return real_.config(); }

 private:
  std::shared_ptr<Diario> d_;
  QString dono_;
  N1500Client real_;
};

FabricaClienteN1500 fabrica_anotada(std::shared_ptr<Diario> d, const QString& dono) {
  return [d, dono](const ConfigN1500& c) -> std::unique_ptr<ClienteN1500> {
    return std::make_unique<ClienteAnotado>(d, dono, c);
  };
}

class JanelaDiagnostico : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { aplicar_estilos(); }
  void SetUp() override {
    ASSERT_TRUE(par_.ok()) << "socat could not make the pty pair";
    peer_ = std::make_unique<teste::PeerN1500>(par_.lado_b(), dir_.filePath("controle.json"), 4000);
    ASSERT_TRUE(peer_->ok()) << peer_->saida().toStdString();
    gravar_config({{"porta", par_.lado_a().toStdString()},
                   {"baudrate", "9600"},
                   {"paridade", "N"},
                   {"endereco", "1"},
                   {"casas_decimais", 2},
                   {"timeout_s", "0,3"}});
  }
  void TearDown() override {
    if (janela_) janela_->close();
    // The worker of a closed window ends on its own; let it.
    esperar([] { return false; }, 50);
  }

  QString caminho_config() const { return dir_.filePath("comunicacao_n1500.json"); }
  void gravar_config(const Json& j) {
    teste::gravar_texto(caminho_config(), QByteArray::fromStdString(j.dump(2)));
  }
  DependenciasDiagnostico dependencias() {
    DependenciasDiagnostico d;
    d.caminho_config = caminho_config();
    const QString pty = par_.lado_a();
    d.listador = [pty] {
      PortaSerialInfo com1;
      com1.device = "COM1";
      return std::vector<PortaSerialInfo>{com1, teste::porta_cp210x(pty)};
    };
    d.fabrica = fabrica_anotada(diario_, "janela");
    d.escolher_log = [this](QWidget*, const QString&) { return caminho_log_; };
    return d;
  }
  DiagnosticoN1500App* abrir(N1500HardwareService* servico = nullptr) {
    janela_ = abrir_janela(nullptr, servico, dependencias());
    auto* app = janela_->findChild<DiagnosticoN1500App*>();
    EXPECT_TRUE(app);
    return app;
  }

  QTemporaryDir dir_;
  teste::ParPty par_;
  std::unique_ptr<teste::PeerN1500> peer_;
  std::shared_ptr<Diario> diario_ = std::make_shared<Diario>();
  QPointer<QWidget> janela_;
  QString caminho_log_;
};

TEST_F(JanelaDiagnostico, AberturaMostraOsParametrosSalvos) {
  gravar_config({{"porta", par_.lado_a().toStdString()},
                 {"baudrate", "19200"},
                 {"paridade", "e"},
                 {"endereco", "5"},
                 {"casas_decimais", 3},
                 {"timeout_s", "0,3"},
                 {"outra", "x"}});
  DiagnosticoN1500App* app = abrir();
  EXPECT_EQ(janela_->windowTitle(), "KDX Korva · Diagnóstico N1500");
  EXPECT_EQ(app->texto_badge(), "SEM CONEXÃO");
  EXPECT_EQ(app->badge()->text(), "●  SEM CONEXÃO");
  EXPECT_EQ(mensagens(app),
            (QStringList{"Diagnóstico inicializado.", "Aguardando conversor USB/RS-485 e N1500."}));
  // The converter first, and the saved port selected because it is listed.
  ASSERT_EQ(app->combo_porta()->count(), 2);
  EXPECT_EQ(app->combo_porta()->itemText(0), par_.lado_a());
  EXPECT_EQ(app->combo_porta()->itemText(1), "COM1");
  EXPECT_EQ(app->combo_porta()->currentText(), par_.lado_a());
  EXPECT_EQ(app->combo_baud()->currentText(), "19200");
  EXPECT_EQ(app->combo_paridade()->currentText(), "E");
  EXPECT_EQ(app->combo_casas()->currentText(), "3");  // a JSON integer in the file
  EXPECT_EQ(app->campo_endereco()->text(), "5");
  EXPECT_EQ(app->campo_timeout()->text(), "0,3");
  EXPECT_EQ(app->label_valor()->text(), "--.-");
  EXPECT_EQ(app->label_bruto()->text(), "Registrador 0000: aguardando leitura");
  EXPECT_EQ(app->botao_leitura()->text(), "INICIAR LEITURA");

  // A port saved but no longer listed is not selected; COM1 chosen by hand stays chosen over a
  // new listing, which logs what it found.
  app->combo_porta()->setCurrentText("COM1");
  app->atualizar_portas(false);
  EXPECT_EQ(app->combo_porta()->currentText(), "COM1");
  const QStringList m = mensagens(app);
  EXPECT_EQ(m.mid(m.size() - 2),
            (QStringList{"Portas encontradas: " + par_.lado_a() + ", COM1",
                         "Conversor(es) CP210x identificado(s): " + par_.lado_a()}));

  // A field that does not convert: badge and log, no dialog, nothing sent.
  app->campo_endereco()->setText("248");
  app->testar_conexao();
  EXPECT_EQ(app->texto_badge(), "CONFIGURAÇÃO INVÁLIDA");
  EXPECT_EQ(mensagens(app).last(),
            "Configuração inválida: Endereço Modbus deve ficar entre 1 e 247.");
  EXPECT_FALSE(app->teste_em_curso());
  // Saving does not check: the value goes to the file as typed.
  ASSERT_TRUE(app->salvar_parametros());
  EXPECT_EQ(teste::ler_json(caminho_config())["endereco"], "248");
  EXPECT_FALSE(teste::ler_json(caminho_config()).contains("outra"));
}

TEST_F(JanelaDiagnostico, SemPortaSalvaOConversorESelecionado) {
  gravar_config({{"porta", ""}});
  DiagnosticoN1500App* app = abrir();
  EXPECT_EQ(app->combo_porta()->currentText(), par_.lado_a());
  EXPECT_EQ(app->combo_baud()->currentText(), "9600");
  EXPECT_EQ(app->campo_timeout()->text(), "1.0");
}

// A port that opens but where no indicator answers (the working port is not listed, so another
// one is preselected): never ONLINE, and the working port stays in the file, by a test or by the
// continuous reading alike.
TEST_F(JanelaDiagnostico, PortaQueSoAbreNaoEOnlineNemESalva) {
  teste::ParPty vazia;  // nobody on its far end
  ASSERT_TRUE(vazia.ok());
  const QByteArray arquivo = QByteArray::fromStdString(
      Json{{"porta", par_.lado_a().toStdString()}, {"timeout_s", "0,3"}}.dump(2));
  teste::gravar_texto(caminho_config(), arquivo);
  const auto ler_arquivo = [&] {
    QFile f(caminho_config());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const struct {
    const char* nome;
    std::function<void(DiagnosticoN1500App*)> acao;
    std::function<bool(DiagnosticoN1500App*)> terminou;
  } casos[] = {
      {"testar conexão", [](DiagnosticoN1500App* a) { a->testar_conexao(); },
       [](DiagnosticoN1500App* a) { return !a->teste_em_curso(); }},
      {"leitura contínua", [](DiagnosticoN1500App* a) { a->iniciar_leitura(); },
       [](DiagnosticoN1500App* a) { return !a->leitura_ativa() && a->linhas_log().size() > 4; }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    DependenciasDiagnostico d = dependencias();
    const QString outra = vazia.lado_a();
    d.listador = [outra] { return std::vector<PortaSerialInfo>{teste::porta_cp210x(outra)}; };
    janela_ = abrir_janela(nullptr, nullptr, d);
    auto* app = janela_->findChild<DiagnosticoN1500App*>();
    ASSERT_TRUE(app);
    ASSERT_EQ(app->combo_porta()->currentText(), outra);
    c.acao(app);
    if (QString(c.nome) == "leitura contínua") {
      // The port opened: the reading runs, but nothing says ONLINE yet.
      ASSERT_TRUE(esperar([&] { return app->leitura_ativa(); }, 3000));
      EXPECT_EQ(app->texto_badge(), "AGUARDANDO LEITURA");
      EXPECT_EQ(ler_arquivo(), arquivo);
      teste::capturar(janela_, "diagnostico_n1500_aguardando_leitura");
    }
    ASSERT_TRUE(esperar([&] { return c.terminou(app); }, 5000));
    EXPECT_EQ(app->texto_badge(), "SEM RESPOSTA");
    EXPECT_EQ(ler_arquivo(), arquivo);
    EXPECT_FALSE(mensagens(app).join("\n").contains("salvos")) << c.nome;
    janela_->close();
    ASSERT_TRUE(esperar([&] { return !janela_; }, 2000));
  }
}

TEST_F(JanelaDiagnostico, TesteBemSucedidoSalvaOsParametros) {
  DiagnosticoN1500App* app = abrir();
  app->testar_conexao();
  EXPECT_TRUE(app->teste_em_curso());
  EXPECT_FALSE(app->botao_testar()->isEnabled());
  ASSERT_TRUE(esperar([&] { return !app->teste_em_curso(); }, 5000));
  EXPECT_EQ(app->texto_badge(), "N1500 ONLINE");
  EXPECT_TRUE(app->botao_testar()->isEnabled());
  EXPECT_EQ(app->label_valor()->text(), "40.00");
  EXPECT_EQ(app->label_bruto()->text(), "Registrador 0000 · bruto signed: 4000 · uint16: 4000");
  const QStringList m = mensagens(app);
  EXPECT_EQ(m.mid(2),
            (QStringList{"Testando " + par_.lado_a() + " · 9600 bps · paridade N · endereço 1...",
                         "Comunicação OK · PV = 40.00 tf",
                         "Parâmetros locais do Korva salvos em dados/comunicacao_n1500.json. O "
                         "N1500 físico não foi reprogramado."}));
  const Json salvo = teste::ler_json(caminho_config());
  EXPECT_EQ(salvo["casas_decimais"], "2");  // written back as text
  EXPECT_EQ(salvo["timeout_s"], "0,3");
  EXPECT_EQ(app->contadores().leituras(), 1);
  EXPECT_TRUE(app->label_contadores()
                  ->text()
                  .replace(QChar(0x00A0), ' ')
                  .startsWith("Leituras: 1 · Tempo esgotado: 0"));
  // The test opened and closed its own client.
  EXPECT_EQ(diario_->copia(), (std::vector<QString>{"janela:abriu", "janela:fechou"}));
}

TEST_F(JanelaDiagnostico, IndicadorMudoNaoTravaAJanela) {
  ASSERT_TRUE(peer_->definir(4000, "mudo"));
  DiagnosticoN1500App* app = abrir();
  int ticks = 0;
  QTimer relogio;
  QObject::connect(&relogio, &QTimer::timeout, [&] { ++ticks; });
  relogio.start(10);
  app->testar_conexao();
  // A click on another button while the indicator is silent is handled at once.
  QTimer::singleShot(50, app, [app] { app->botao_atualizar()->invoke(); });
  ASSERT_TRUE(esperar([&] { return !app->teste_em_curso(); }, 10000));
  EXPECT_EQ(app->texto_badge(), "SEM RESPOSTA");
  EXPECT_EQ(app->badge()->text(), "●  SEM RESPOSTA");
  // Two transmissions of 0.3 s: the UI timer kept ticking through them.
  EXPECT_GT(ticks, 10);
  const QStringList m = mensagens(app);
  ASSERT_GE(m.size(), 5);
  EXPECT_TRUE(m[2].startsWith("Testando "));
  EXPECT_TRUE(m[3].startsWith("Portas encontradas: "));  // the click, during the exchange
  EXPECT_TRUE(m.last().startsWith("TempoEsgotado: ")) << m.last().toStdString();
  EXPECT_EQ(app->contadores().tempo_esgotado(), 1);
  EXPECT_EQ(app->contadores().leituras(), 0);
  EXPECT_FALSE(app->contadores().ultima_ms().has_value());  // no answer, no round trip
}

TEST_F(JanelaDiagnostico, LeituraContinuaValoresBrutosEContadores) {
  ASSERT_TRUE(peer_->definir(0xFFFF));
  DiagnosticoN1500App* app = abrir();
  app->alternar_leitura();
  ASSERT_TRUE(esperar([&] { return app->contadores().leituras() >= 3; }, 5000));
  EXPECT_TRUE(app->leitura_ativa());
  EXPECT_EQ(app->botao_leitura()->text(), "PARAR LEITURA");
  EXPECT_EQ(app->texto_badge(), "N1500 ONLINE");
  EXPECT_EQ(app->label_valor()->text(), "-0.01");
  EXPECT_EQ(app->label_bruto()->text(), "Registrador 0000 · bruto signed: -1 · uint16: 65535");
  QStringList m = mensagens(app);
  // Saved once the first reading came, not when the port opened.
  EXPECT_EQ(m.mid(2, 3),
            (QStringList{"Abrindo leitura contínua em " + par_.lado_a() + "...",
                         "Leitura contínua iniciada em 5 Hz.",
                         "Parâmetros locais do Korva salvos em dados/comunicacao_n1500.json. O "
                         "N1500 físico não foi reprogramado."}));
  EXPECT_EQ(m.count("Parâmetros locais do Korva salvos em dados/comunicacao_n1500.json. O "
                    "N1500 físico não foi reprogramado."),
            1);

  ASSERT_TRUE(peer_->definir(0x8000));
  ASSERT_TRUE(esperar([&] { return app->label_valor()->text() == "-327.68"; }, 5000));
  EXPECT_EQ(app->label_bruto()->text(), "Registrador 0000 · bruto signed: -32768 · uint16: 32768");
  EXPECT_TRUE(app->contadores().ultima_ms().has_value());

  // An exception answer ends the reading.
  ASSERT_TRUE(peer_->definir(4000, "excecao"));
  ASSERT_TRUE(esperar([&] { return !app->leitura_ativa(); }, 5000));
  EXPECT_EQ(app->texto_badge(), "COMUNICAÇÃO PERDIDA");
  EXPECT_EQ(app->botao_leitura()->text(), "INICIAR LEITURA");
  m = mensagens(app);
  ASSERT_GE(m.size(), 2);
  EXPECT_TRUE(m[m.size() - 2].startsWith("Falha durante leitura contínua: Resposta Modbus de erro"))
      << m[m.size() - 2].toStdString();
  EXPECT_EQ(m.last(), "Leitura contínua encerrada.");
  EXPECT_EQ(app->contadores().excecoes(), 1);

  // A spoiled CRC and a silent indicator, each counted by its kind.
  ASSERT_TRUE(peer_->controlar({{"valor", 4000}, {"modo", "normal"}, {"crc", true}}));
  app->iniciar_leitura();
  ASSERT_TRUE(esperar([&] { return app->contadores().crc() == 1; }, 5000));
  ASSERT_TRUE(esperar([&] { return !app->leitura_ativa(); }, 5000));
  ASSERT_TRUE(peer_->definir(4000, "mudo"));
  app->iniciar_leitura();
  ASSERT_TRUE(esperar([&] { return app->contadores().tempo_esgotado() == 1; }, 5000));
  const int leituras = app->contadores().leituras();
  EXPECT_GE(leituras, 4);
  EXPECT_EQ(
      app->label_contadores()->text().replace(QChar(0x00A0), ' ').section(" · Ida e volta", 0, 0),
      QStringLiteral("Leituras: %1 · Tempo esgotado: 1 · CRC: 1 · Exceções: 1 · "
                     "Outras falhas: 0")
          .arg(leituras));

  // Stopping by hand logs the end once, and a late result changes nothing.
  ASSERT_TRUE(peer_->definir(4000));
  app->iniciar_leitura();
  ASSERT_TRUE(esperar([&] { return app->leitura_ativa(); }, 5000));
  app->alternar_leitura();
  EXPECT_FALSE(app->leitura_ativa());
  EXPECT_EQ(mensagens(app).last(), "Leitura contínua encerrada.");
  const int depois = int(app->linhas_log().size());
  esperar([] { return false; }, 400);
  EXPECT_EQ(int(app->linhas_log().size()), depois);
  EXPECT_EQ(app->botao_leitura()->text(), "INICIAR LEITURA");
}

TEST_F(JanelaDiagnostico, ServicoParadoEnquantoAbertaERetomadoDepoisDeFecharAPorta) {
  DependenciasN1500 dep;
  dep.caminho_config = caminho_config();
  dep.fabrica = fabrica_anotada(diario_, "servico");
  N1500HardwareService servico({}, dep);
  servico.start();
  ASSERT_TRUE(esperar([&] { return servico.snapshot().online; }, 5000));

  DiagnosticoN1500App* app = abrir(&servico);
  EXPECT_FALSE(servico.worker_vivo());
  const long long seq = servico.snapshot().seq;
  app->iniciar_leitura();
  ASSERT_TRUE(esperar([&] { return app->contadores().leituras() >= 2; }, 5000));
  EXPECT_EQ(servico.snapshot().seq, seq);  // nobody else read the port meanwhile

  // Closing while the indicator is silent and a reading is under way: the window goes at once,
  // the port is closed by the worker, and only then does the service start again.
  ASSERT_TRUE(peer_->definir(4000, "mudo"));
  esperar([] { return false; }, 250);
  const std::size_t antes = diario_->copia().size();
  janela_->close();
  EXPECT_FALSE(janela_ && janela_->isVisible());
  ASSERT_TRUE(esperar([&] { return !janela_; }, 1000));
  ASSERT_TRUE(esperar([&] { return servico.worker_vivo(); }, 5000));
  ASSERT_TRUE(peer_->definir(4000));
  ASSERT_TRUE(esperar([&] { return servico.snapshot().seq > seq; }, 8000));
  const std::vector<QString> ev = diario_->copia();
  std::vector<QString> depois(ev.begin() + long(antes), ev.end());
  ASSERT_GE(depois.size(), 2u);
  EXPECT_EQ(depois[0], "janela:fechou");
  EXPECT_EQ(depois[1], "servico:abriu");
  servico.stop();
}

// A request of the service blocked past the stop's wait (a 6 s time-out on a silent indicator):
// the window opens anyway, and on closing the acquisition runs again, whether the blocked worker
// is still in its request or has left by then.
TEST_F(JanelaDiagnostico, ServicoRetomadoQuandoAParadaDesistiuDeEsperar) {
  for (const bool esperar_worker_sair : {false, true}) {
    SCOPED_TRACE(esperar_worker_sair ? "fechada depois que o worker saiu"
                                     : "fechada com o pedido ainda preso");
    ASSERT_TRUE(peer_->definir(4000));
    gravar_config({{"porta", par_.lado_a().toStdString()}, {"timeout_s", "6"}});
    DependenciasN1500 dep;
    dep.caminho_config = caminho_config();
    dep.fabrica = fabrica_anotada(diario_, "servico");
    N1500HardwareService servico({}, dep);
    servico.start();
    ASSERT_TRUE(esperar([&] { return servico.snapshot().online; }, 5000));

    ASSERT_TRUE(peer_->definir(4000, "mudo"));
    esperar([] { return false; }, 400);  // the service's next request is now held
    DiagnosticoN1500App* app = abrir(&servico);
    ASSERT_TRUE(app);
    ASSERT_TRUE(servico.worker_vivo()) << "the stop was meant to give up waiting";
    const long long seq = servico.snapshot().seq;
    ASSERT_TRUE(peer_->definir(4000));
    if (esperar_worker_sair) {
      ASSERT_TRUE(esperar([&] { return !servico.worker_vivo(); }, 8000));
    }
    janela_->close();
    ASSERT_TRUE(esperar([&] { return !janela_; }, 2000));
    ASSERT_TRUE(esperar([&] { return servico.snapshot().seq > seq; }, 12000))
        << "the acquisition never ran again";
    EXPECT_TRUE(servico.snapshot().online);
    servico.stop();
  }
}

TEST_F(JanelaDiagnostico, FecharChamaOAvisoDepoisQueAPortaFecha) {
  auto* janela = new QWidget(nullptr, Qt::Window);
  janela->setAttribute(Qt::WA_DeleteOnClose);
  bool avisado = false;
  std::vector<QString> ao_avisar;
  auto* app = new DiagnosticoN1500App(
      janela,
      [&] {
        avisado = true;
        ao_avisar = diario_->copia();
      },
      dependencias());
  janela->show();
  app->iniciar_leitura();
  ASSERT_TRUE(esperar([&] { return app->contadores().leituras() >= 1; }, 5000));
  QPointer<QWidget> viva(janela);
  // As a click does, from inside the event loop.
  QTimer::singleShot(0, app, [app] {
    app->botao_fechar()->invoke();
    app->botao_fechar()->invoke();  // once only
  });
  ASSERT_TRUE(esperar([&] { return avisado; }, 5000));
  EXPECT_FALSE(viva);
  ASSERT_FALSE(ao_avisar.empty());
  EXPECT_EQ(ao_avisar.back(), "janela:fechou");
}

// Escape closes the window from any of its controls, as "FECHAR" does.
TEST_F(JanelaDiagnostico, EscapeFechaAJanela) {
  const struct {
    const char* nome;
    std::function<QWidget*(DiagnosticoN1500App*)> controle;
  } casos[] = {
      {"lista de portas", [](DiagnosticoN1500App* a) { return a->combo_porta(); }},
      {"endereço", [](DiagnosticoN1500App* a) { return a->campo_endereco(); }},
      {"log", [](DiagnosticoN1500App* a) { return a->area_log(); }},
      {"botão", [](DiagnosticoN1500App* a) { return a->botao_testar(); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    DiagnosticoN1500App* app = abrir();
    QKeyEvent outra(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(app->campo_endereco(), &outra);
    QKeyEvent esc_shift(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QApplication::sendEvent(c.controle(app), &esc_shift);
    esperar([] { return false; }, 20);
    ASSERT_TRUE(janela_ && janela_->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(c.controle(app), &esc);
    EXPECT_FALSE(janela_ && janela_->isVisible());
    ASSERT_TRUE(esperar([&] { return !janela_; }, 2000));
  }
}

TEST_F(JanelaDiagnostico, SalvarLog) {
  DiagnosticoN1500App* app = abrir();
  caminho_log_ = dir_.filePath("log.txt");
  ASSERT_TRUE(app->salvar_log());
  QFile f(caminho_log_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(texto.contains("] Diagnóstico inicializado.\n"));
  EXPECT_TRUE(mensagens(app).last().startsWith("Log salvo em "));

  // Given up in the dialog: nothing. A folder that does not exist: a message, nothing written.
  caminho_log_.clear();
  EXPECT_FALSE(app->salvar_log());
  teste::RoteiroDialogos roteiro;
  caminho_log_ = dir_.filePath("falta/log.txt");
  EXPECT_FALSE(app->salvar_log());
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Salvar log");
  EXPECT_TRUE(roteiro.pedidos()[0].texto.startsWith("Não foi possível salvar o log.\n\nErro: "));
  EXPECT_FALSE(QFile::exists(caminho_log_));
}

TEST_F(JanelaDiagnostico, LayoutTecladoRodaECapturas) {
  DiagnosticoN1500App* app = abrir();
  app->testar_conexao();
  ASSERT_TRUE(esperar([&] { return !app->teste_em_curso(); }, 5000));
  janela_->setMinimumSize(0, 0);  // the smallest captures go below the placement's minimum

  janela_->resize(640, 440);
  esperar([] { return false; }, 50);
  EXPECT_FALSE(app->duas_colunas());
  janela_->resize(1366, 768);
  esperar([] { return false; }, 50);
  EXPECT_TRUE(app->duas_colunas());

  // Every input and button is reached by Tab, in reading order.
  const std::vector<QWidget*> ordem = app->ordem_tab();
  for (std::size_t i = 1; i < ordem.size(); ++i) {
    EXPECT_TRUE(ordem[i]->focusPolicy() & Qt::TabFocus) << i;
    QWidget* proximo = ordem[i - 1]->nextInFocusChain();
    while (proximo && !(proximo->focusPolicy() & Qt::TabFocus))
      proximo = proximo->nextInFocusChain();
    EXPECT_EQ(proximo, ordem[i]) << i;
  }

  // The wheel over the window scrolls it (-delta/120 units) and never changes a list.
  janela_->resize(640, 440);
  esperar([] { return false; }, 50);
  QScrollBar* barra = app->rolagem()->verticalScrollBar();
  ASSERT_GT(barra->maximum(), 0);
  barra->setValue(0);
  const QString baud = app->combo_baud()->currentText();
  QWidget* alvo = app->combo_baud();
  QWheelEvent roda(QPointF(5, 5), alvo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -240),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(alvo, &roda);
  EXPECT_EQ(barra->value(), 2 * barra->singleStep());
  EXPECT_EQ(app->combo_baud()->currentText(), baud);

  barra->setValue(0);
  teste::capturar(janela_, "diagnostico_n1500");
}

}  // namespace
}  // namespace korva::diagnostico_n1500

namespace korva::diagnostico_n1500 {
namespace {

// Run on its own: the window is placed by the technician's-window rule and the loop ends once it
// is closed and its worker has let the port go.
TEST(DiagnosticoSozinho, AbreNoLugarDaRegraETerminaAoFechar) {
  QTemporaryDir dados;  // its settings come from the data folder: an empty one here
  qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  const bool fechar_ultima = QApplication::quitOnLastWindowClosed();
  bool visto = false;
  QRect geometria;
  QSize minima;
  QTimer::singleShot(100, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() != TITULO_JANELA || !w->isVisible()) continue;
      visto = true;
      geometria = w->geometry();
      minima = w->minimumSize();
      w->close();
    }
  });
  EXPECT_EQ(executar_diagnostico_sozinho(), 0);
  ASSERT_TRUE(visto);
  const GeometriaJanela g =
      geometria_janela_ferramenta(area_util_da_janela(nullptr), REGRA_DIAGNOSTICO);
  EXPECT_EQ(geometria.size(), QSize(g.largura, g.altura));
  EXPECT_EQ(minima, QSize(g.largura_minima, g.altura_minima));
  EXPECT_EQ(QApplication::quitOnLastWindowClosed(), fechar_ultima);
}

}  // namespace
}  // namespace korva::diagnostico_n1500

namespace korva::diagnostico_n1500 {
namespace {

// On each monitor the window fits the work area; on the smallest its content scrolls inside,
// no text is cut (the badge included), nothing overlaps and every button can be reached.
TEST_F(JanelaDiagnostico, CabeEmCadaMonitor) {
  DiagnosticoN1500App* app = abrir();
  app->testar_conexao();
  ASSERT_TRUE(esperar([&] { return !app->teste_em_curso(); }, 5000));
  for (const QSize monitor : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    SCOPED_TRACE(testing::Message() << monitor.width() << "x" << monitor.height());
    const GeometriaJanela g =
        geometria_janela_ferramenta({0, 0, monitor.width(), monitor.height()}, REGRA_DIAGNOSTICO);
    janela_->setMinimumSize(g.largura_minima, g.altura_minima);
    janela_->resize(g.largura, g.altura);
    janela_->move(g.x, g.y);
    esperar([] { return false; }, 50);
    EXPECT_TRUE(QRect(QPoint(), monitor).contains(janela_->geometry())) << "fora da tela";
    EXPECT_LE(app->rolagem()->widget()->minimumSizeHint().width(),
              app->rolagem()->viewport()->width());
    teste::verificar_janela(janela_);
    teste::capturar(janela_,
                    qPrintable(QStringLiteral("diagnostico_n1500_monitor_%1x%2")
                                   .arg(monitor.width())
                                   .arg(monitor.height())),
                    {janela_->size()});
  }
}

}  // namespace
}  // namespace korva::diagnostico_n1500
