// The cloud service with the real HTTPS client against the independent fake cloud
// (tests/peers/nuvem_falsa.py): the sign-in as the server receives it, deliveries in order, live
// readings coalesced, the sign-out, the hostile answers (each ends in the right status without
// losing the outbox), the token kept from another host, and a shutdown while the server is mute.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "apoio_cloud.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_sync.h"
#include "cloud/fila_cloud.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

using teste::NuvemFalsa;

// Runs KorvaCloudService with its own transport against NuvemFalsa servers, then compares the
// requests each server logged with the status and outbox count the service reports. Instalacao
// builds the service on the first servico() call, so settings and environment are put in place
// before it. The tests that use the worker queue events, call iniciar(), poll with esperar_ate and
// call parar() before reading the final state. Servers are declared before the installation, so
// its destructor stops the worker while they still exist. The mute-server check runs this same
// binary a second time, joined to its parent by environment variables.
constexpr const char* INST = "inst_0123456789abcdef0123456789abcdef";
// Both sides use this value: conta_fixa() gives it to the server's account and pelo_ambiente()
// gives it to the service. They must agree, because signing in from the environment never asks the
// server for a token.
constexpr const char* TOKEN_FIXO = "tok-fixo-de-teste-0042";
// Compared for equality with last_error in the 302, 307 and 308 cases, so it must match the
// service's text letter by letter, including the missing accents.
const char* const MSG_REDIRECIONAMENTO =
    "O Korva Cloud redirecionou o pedido para outro endereco; por seguranca o pedido nao foi "
    "repetido.";

// With the token known beforehand, a test can search the settings file for it and compare the
// Authorization header exactly.
NuvemFalsa::Conta conta_fixa() {
  NuvemFalsa::Conta c;
  c.token = TOKEN_FIXO;
  return c;
}

// One installation: its own data folder, an in-memory secret storage, its own environment.
class Instalacao {
 public:
  // The deadline applies to the service built later by servico(). The hostile answers pass 2000 ms
  // so that a slow answer is cut quickly; the other tests keep the client's default.
  explicit Instalacao(const QString& url, long prazo_total_ms = http::PRAZO_TOTAL_MS) {
    env_[VARIAVEL_URL] = url;
    prazo_total_ms_ = prazo_total_ms;
  }
  // The service may never have been built, hence the check. Stopping here bounds the worker's end
  // by PARADA_CLOUD_S before any member is destroyed.
  ~Instalacao() {
    if (servico_) servico_->parar(PARADA_CLOUD_S);
  }
  // Signed in from the environment alone: `enabled` and `lab_id` in the settings, the token in
  // KDX_KORVA_CLOUD_TOKEN.
  void pelo_ambiente(const std::string& lab = "lab-1") {
    // Each test calls this before its first servico(), so the service starts with the file and the
    // variable already there. No request is made, which lets a test count the requests that follow
    // from zero.
    Json c = cloud::config_padrao();
    c["enabled"] = true;
    c["lab_id"] = lab;
    c["installation_id"] = INST;
    EXPECT_TRUE(gravar_json_atomico(arquivo_config(), c));
    env_[VARIAVEL_TOKEN] = TOKEN_FIXO;
  }
  // Later calls return the same object, so a test can use servico() freely without starting a
  // second worker. After reiniciar() the next call builds a new service over the same folder,
  // storage and environment.
  KorvaCloudService& servico() {
    if (!servico_) {
      KorvaCloudService::Dependencias d;
      d.pasta_dados = pasta_.path();
      // Only a pointer is handed over. The storage belongs to the installation, so a token saved
      // by one service is still there for the one built after reiniciar().
      d.cofre = &cofre_;
      d.installation_id = [] { return std::string(INST); };
      // The map is looked up at each call, so a change to env_ is seen without rebuilding the
      // function. A name that is absent gives an empty QString.
      d.ambiente = [this](const char* nome) {
        auto it = env_.find(nome);
        return it == env_.end() ? QString() : it->second;
      };
      d.prazo_total_ms = prazo_total_ms_;
      servico_ = std::make_unique<KorvaCloudService>("1.2.3", d);
    }
    return *servico_;
  }
  // Stands for the program closing and starting again: the service goes, while the folder, the
  // stored token and the environment stay.
  void reiniciar() { servico_.reset(); }
  QString arquivo_config() const { return pasta_.filePath("korva_cloud.json"); }
  std::map<std::string, QString> env_;

 private:
  QTemporaryDir pasta_;
  teste::CofreMemoria cofre_;
  long prazo_total_ms_;
  // Declared last so that it is destroyed first, while the folder and the storage its dependencies
  // refer to still exist.
  std::unique_ptr<KorvaCloudService> servico_;
};

// A test body runs only if the certificates were made: a fatal failure in SetUp() skips it, so a
// missing openssl shows up as that message and not as a series of TLS errors.
class NuvemReal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(teste::certificados_teste().ok) << "openssl não gerou os certificados";
  }
  // Members are built before SetUp() runs, so this is the first call to certificados_teste() and
  // the check of `ok` comes after it. The child process of the mute-server test gets the same
  // variable through systemEnvironment().
  teste::VariavelAmbiente ca_{http::VARIAVEL_CA, teste::certificados_teste().ca};
};

TEST_F(NuvemReal, EntrarEntregarAgruparOAoVivoESair) {
  NuvemFalsa nuvem(NuvemFalsa::Certificado::Valido, conta_fixa());
  ASSERT_TRUE(nuvem.ok());
  Instalacao inst(nuvem.url_base());
  KorvaCloudService& s = inst.servico();
  // The odd spacing and capitals are deliberate: the body checked below must hold the e-mail
  // trimmed and in lower case and the serial trimmed to SN-1.
  const StatusCloud st = s.entrar("  Operador@Laboratorio.TEST ", "senha-de-teste", " SN-1 ");
  EXPECT_EQ(st.message, "Korva Cloud conectado");
  EXPECT_EQ(st.lab_id, "lab-1");

  // The worker has not been started, so the sign-in is the only request the server can have seen.
  auto pedidos = nuvem.pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  const auto& login = pedidos[0];
  EXPECT_EQ(login["metodo"], "POST");
  EXPECT_EQ(login["caminho"], "/api/v1/session");
  EXPECT_EQ(NuvemFalsa::cabecalho(login, "accept"), "application/json");
  EXPECT_EQ(NuvemFalsa::cabecalho(login, "user-agent"), "KDX-Korva/1.2.3");
  EXPECT_EQ(NuvemFalsa::cabecalho(login, "x-installation-id"), INST);
  EXPECT_EQ(NuvemFalsa::cabecalho(login, "content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(NuvemFalsa::cabecalho(login, "authorization"), "");
  const Json corpo = Json::parse(login["corpo"].get<std::string>());
  EXPECT_EQ(corpo["email"], "operador@laboratorio.test");
  EXPECT_EQ(corpo["password"], "senha-de-teste");
  EXPECT_EQ(corpo["equipment_serial"], "SN-1");
  // The settings file must not hold the token in readable form.
  EXPECT_EQ(teste::ler_texto(inst.arquivo_config()).find(TOKEN_FIXO), std::string::npos);

  // Ids run from evt_ordem_100 to evt_ordem_129. They are all queued before iniciar(), so the
  // order received depends on the outbox and not on the timing of this loop.
  for (int i = 0; i < 30; ++i)
    s.enfileirar_evento("test.sample", Json{{"i", i}}, "evt_ordem_" + std::to_string(100 + i));
  for (int i = 0; i < 40; ++i) s.publicar_live(Json{{"carga_tf", i}});
  s.iniciar();
  ASSERT_TRUE(teste::esperar_ate([&] { return nuvem.eventos().size() >= 30; }, 30));
  // Waits for the last reading, 39, and not for a number of sends, because how many readings are
  // merged into one send depends on when the worker passes.
  ASSERT_TRUE(teste::esperar_ate([&] {
    const auto v = nuvem.ao_vivo();
    return !v.empty() && v.back()["payload"]["carga_tf"] == 39;
  }));
  const auto eventos = nuvem.eventos();
  ASSERT_EQ(eventos.size(), 30u);
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(eventos[i]["event_id"], "evt_ordem_" + std::to_string(100 + i));
  EXPECT_LE(nuvem.ao_vivo().size(), 2u);  // forty publications, the latest sent
  EXPECT_EQ(nuvem.ao_vivo().back()["lab_id"], "lab-1");
  // The server logs an event before the service has read the answer and removed the row, so seeing
  // 30 events does not yet mean an empty outbox. This needs its own wait.
  ASSERT_TRUE(teste::esperar_ate([&] { return s.fila()->quantidade() == 0; }));

  // Signing out: the server hears it with the session's token; what was still queued stays for
  // the next sign-in to this laboratory.
  s.parar(PARADA_CLOUD_S);
  // Queued with the worker stopped but the session still open: it is accepted, yet nobody sends
  // it. It is the row that must survive sair().
  s.enfileirar_evento("test.finished", Json::object(), "evt_depois_de_sair");
  s.sair();
  // With the worker already stopped, no delivery can follow the sign-out, so the DELETE is certain
  // to be the last request in the log.
  pedidos = nuvem.pedidos();
  EXPECT_EQ(pedidos.back()["metodo"], "DELETE");
  EXPECT_EQ(pedidos.back()["caminho"], "/api/v1/session");
  EXPECT_EQ(pedidos.back()["corpo"], "{}");
  EXPECT_EQ(NuvemFalsa::cabecalho(pedidos.back(), "authorization"),
            std::string("Bearer ") + TOKEN_FIXO);
  EXPECT_FALSE(s.autenticado());
  EXPECT_EQ(s.fila()->quantidade(), 1);
  s.entrar("operador@laboratorio.test", "senha-de-teste");
  s.iniciar();
  // 30 events from the first session plus the one that waited make 31.
  EXPECT_TRUE(teste::esperar_ate([&] { return nuvem.eventos().size() == 31; }));
  EXPECT_EQ(nuvem.eventos().back()["event_id"], "evt_depois_de_sair");
}

TEST_F(NuvemReal, EntradaRecusadaNaoGuardaNada) {
  NuvemFalsa nuvem;
  ASSERT_TRUE(nuvem.ok());
  Instalacao inst(nuvem.url_base());
  KorvaCloudService& s = inst.servico();
  // Read after the service was built, so anything it writes when starting is not taken for a
  // change made by the refused sign-ins.
  const std::string antes = teste::ler_texto(inst.arquivo_config());
  try {
    s.entrar("operador@laboratorio.test", "senha errada");
    // Without this line a sign-in that wrongly succeeded would leave the try block quietly and the
    // test would pass.
    ADD_FAILURE() << "entrou";
  } catch (const CloudErro& e) {
    EXPECT_STREQ(e.what(), "E-mail ou senha inválidos.");
  }
  // The second refusal uses the right password, so the error can only come from the server's
  // answer, whose own text must reach the caller.
  nuvem.definir_modo(
      {{"rota", "/api/v1/session"}, {"comportamento", "ok_false"}, {"erro", "Licença suspensa"}});
  try {
    s.entrar("operador@laboratorio.test", "senha-de-teste");
    ADD_FAILURE() << "entrou";
  } catch (const CloudErro& e) {
    EXPECT_STREQ(e.what(), "Licença suspensa");
  }
  EXPECT_EQ(teste::ler_texto(inst.arquivo_config()), antes);
  EXPECT_FALSE(s.autenticado());
}

// Each hostile answer to an event: no crash, no wait past the deadline, the event still queued
// (delivered only for a duplicate), the status and its reason right.
TEST_F(NuvemReal, RespostasHostisDeixamAFilaIntactaEOStatusCerto) {
  // One server serves all the cases and changes its mode before each. `outra` and `simples` exist
  // only as redirect targets, and must end the test without a single request.
  NuvemFalsa nuvem(NuvemFalsa::Certificado::Valido, conta_fixa());
  NuvemFalsa outra;
  NuvemFalsa simples(NuvemFalsa::Certificado::SemTls);
  ASSERT_TRUE(nuvem.ok() && outra.ok() && simples.ok());
  const std::string destino = (outra.url_base("localhost") + "/api/v1/events").toStdString();
  const std::string destino_http = (simples.url_base() + "/api/v1/events").toStdString();
  const std::string sem_acesso = "Nao foi possivel acessar o Korva Cloud: ";

  struct Caso {
    const char* nome;
    Json modo;
    std::string state;
    std::string message;
    std::string erro;  // last_error (a prefix when it ends in ": ")
    std::int64_t restantes;
  };
  // Two cases end in auth_required, but differently. The 401 closes the session and puts
  // MSG_ENCERRADO_ADMIN in both the message and the error. The 403 whose text speaks of a session
  // changes the state and leaves the message at "Sincronizacao pendente". The other failures are
  // offline with the row kept, and a repeated event_id counts as delivered, leaving 0 rows.
  const std::vector<Caso> casos = {
      {"401",
       {{"comportamento", "401"}},
       "auth_required",
       MSG_ENCERRADO_ADMIN,
       MSG_ENCERRADO_ADMIN,
       1},
      {"ok false",
       {{"comportamento", "ok_false"}, {"erro", "Lote recusado"}},
       "offline",
       "Sincronizacao pendente",
       "Lote recusado",
       1},
      {"500 sem JSON",
       {{"comportamento", "500_texto"}},
       "offline",
       "Sincronizacao pendente",
       "<html>Internal Server Error</html>",
       1},
      {"erro que fala de sessao",
       {{"comportamento", "status"}, {"status", 403}, {"corpo", {{"error", "Sessao bloqueada"}}}},
       "auth_required",
       "Sincronizacao pendente",
       "Sessao bloqueada",
       1},
      {"8 MiB + 1",
       {{"comportamento", "grande"}},
       "offline",
       "Sincronizacao pendente",
       "A resposta do Korva Cloud excedeu o limite permitido.",
       1},
      {"um byte por segundo",
       {{"comportamento", "gotejar"}},
       "offline",
       "Sincronizacao pendente",
       sem_acesso,
       1},
      {"cortada no meio",
       {{"comportamento", "cortar"}},
       "offline",
       "Sincronizacao pendente",
       sem_acesso,
       1},
      {"307 para outro host",
       {{"comportamento", "redirecionar"}, {"status", 307}, {"url", destino}},
       "offline",
       "Sincronizacao pendente",
       MSG_REDIRECIONAMENTO,
       1},
      {"308 para outro host",
       {{"comportamento", "redirecionar"}, {"status", 308}, {"url", destino}},
       "offline",
       "Sincronizacao pendente",
       MSG_REDIRECIONAMENTO,
       1},
      {"https para http",
       {{"comportamento", "redirecionar"}, {"status", 302}, {"url", destino_http}},
       "offline",
       "Sincronizacao pendente",
       MSG_REDIRECIONAMENTO,
       1},
      {"event_id repetido",
       {{"comportamento", "duplicado"}},
       "online",
       "Dados sincronizados",
       "",
       0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Json modo = c.modo;
    modo["rota"] = "/api/v1/events";
    nuvem.definir_modo(modo);
    // A new installation per case gives an empty outbox and a fresh status. The 2000 ms deadline
    // ends the answer that drips one byte per second well inside the 20 s wait below.
    Instalacao inst(nuvem.url_base(), 2000);
    inst.pelo_ambiente();
    KorvaCloudService& s = inst.servico();
    ASSERT_TRUE(s.autenticado());
    s.enfileirar_evento("test.started", Json{{"n", 1}});
    // The server's log grows over all the cases, so each one measures only its own increase.
    const std::size_t antes = nuvem.pedidos().size();
    s.iniciar();
    // The auth_required alternative covers the cases that end the wait by state; the message is
    // still compared after the stop.
    ASSERT_TRUE(teste::esperar_ate(
        [&] {
          const StatusCloud st = s.snapshot_status();
          return st.message == c.message || st.state == "auth_required";
        },
        20));
    // A few more passes: nothing overwrites the outcome, nothing is sent twice at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    s.parar(PARADA_CLOUD_S);
    const StatusCloud st = s.snapshot_status();
    EXPECT_EQ(st.state, c.state);
    EXPECT_EQ(st.message, c.message);
    // After the colon comes the transport's own detail, which is not fixed here, so only the
    // beginning is compared.
    if (c.erro.ends_with(": "))
      EXPECT_TRUE(st.last_error.starts_with(c.erro)) << st.last_error;
    else
      EXPECT_EQ(st.last_error, c.erro);
    EXPECT_EQ(s.fila()->quantidade(), c.restantes);
    // One attempt per case: the 800 ms pause is shorter than the delay after a first failure, so a
    // second request would mean the event was retried on every pass.
    EXPECT_EQ(nuvem.pedidos().size() - antes, 1u);
  }
  EXPECT_TRUE(outra.pedidos().empty());
  EXPECT_TRUE(simples.pedidos().empty());
}

TEST_F(NuvemReal, CertificadoNaoConfiavelOuDeOutroHostNaoRecebeNada) {
  // One certificate is self-signed, the other is for another host. Both must fail in the TLS
  // handshake, before any HTTP is sent, so the server's log stays empty and the event stays
  // queued.
  for (auto cert : {NuvemFalsa::Certificado::AutoAssinado, NuvemFalsa::Certificado::OutroHost}) {
    NuvemFalsa nuvem(cert, conta_fixa());
    ASSERT_TRUE(nuvem.ok());
    Instalacao inst(nuvem.url_base());
    inst.pelo_ambiente();
    KorvaCloudService& s = inst.servico();
    s.enfileirar_evento("test.started", Json::object());
    s.iniciar();
    ASSERT_TRUE(teste::esperar_ate(
        [&] { return s.snapshot_status().message == "Sincronizacao pendente"; }, 20));
    s.parar(PARADA_CLOUD_S);
    EXPECT_TRUE(
        s.snapshot_status().last_error.starts_with("Nao foi possivel acessar o Korva Cloud: "));
    EXPECT_EQ(s.fila()->quantidade(), 1);
    EXPECT_TRUE(nuvem.pedidos().empty());
  }
}

TEST_F(NuvemReal, TokenGuardadoNaoVaiParaOutroEnderecoNoArquivo) {
  NuvemFalsa nuvem(NuvemFalsa::Certificado::Valido, conta_fixa());
  NuvemFalsa intruso;
  ASSERT_TRUE(nuvem.ok() && intruso.ok());
  Instalacao inst(nuvem.url_base());
  inst.servico().entrar("operador@laboratorio.test", "senha-de-teste");
  ASSERT_TRUE(inst.servico().autenticado());
  // The running service has to go before the file is edited; the next servico() then reads the new
  // address as a fresh start would.
  inst.reiniciar();
  // Another account of the computer edits the machine-wide settings file.
  Json c = ler_objeto_json(inst.arquivo_config()).value();
  c["api_base_url"] = intruso.url_base().toStdString();
  ASSERT_TRUE(gravar_json_atomico(inst.arquivo_config(), c));
  // While the variable is set, it decides the address. Removing it makes the edited file count,
  // which is the situation under test.
  inst.env_.erase(VARIAVEL_URL);
  KorvaCloudService& s = inst.servico();
  EXPECT_FALSE(s.autenticado());
  s.iniciar();
  s.enfileirar_evento("test.started", Json::object());
  s.publicar_live(Json{{"carga_tf", 1}});
  // Gives the worker time for several passes with an event and a live reading on offer, so the
  // empty log below means they were held back and not merely late.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  s.parar(PARADA_CLOUD_S);
  EXPECT_EQ(s.snapshot_status().state, "disabled");
  EXPECT_TRUE(intruso.pedidos().empty());
}

// The worker blocked in a request the server never answers: the stop still ends the process in
// time. Run in a child process, so that what is measured is the whole process's end.
TEST_F(NuvemReal, ServidorMudoNaoSeguraOFimDoProcesso) {
  NuvemFalsa nuvem(NuvemFalsa::Certificado::Valido, conta_fixa());
  ASSERT_TRUE(nuvem.ok());
  // Only the events route goes silent.
  nuvem.definir_modo({{"rota", "/api/v1/events"}, {"comportamento", "silencio"}});
  QProcess filho;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child has no NuvemFalsa object of its own: it gets the server's address and the folder
  // where the server writes its log.
  env.insert("KORVA_PARADA_URL", nuvem.url_base());
  env.insert("KORVA_PARADA_ESTADO", nuvem.pasta_estado());
  filho.setProcessEnvironment(env);
  filho.setProcessChannelMode(QProcess::MergedChannels);
  // Runs this same test binary again, limited by the filter to the one child test.
  filho.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=ParadaFilho.PararComPedidoPreso"});
  ASSERT_TRUE(filho.waitForStarted());
  QElapsedTimer relogio;
  relogio.start();
  // The 60 s limit catches a process that hangs; the time really taken is printed at the end.
  const bool terminou = filho.waitForFinished(60000);
  const QByteArray saida = filho.readAll();
  ASSERT_TRUE(terminou) << saida.toStdString();
  EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.toStdString();
  EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
  // The exit code is also 0 when the child skips its test or the filter matches nothing, so one
  // passed test has to be seen in the output.
  EXPECT_NE(saida.indexOf("[  PASSED  ] 1 test"), -1) << saida.toStdString();
  const qsizetype linha = saida.indexOf("parar com o servidor mudo");
  if (linha >= 0)
    std::printf("%s\n", saida.mid(linha, saida.indexOf('\n', linha) - linha).constData());
  std::printf("processo filho: %lld ms do inicio ao fim\n",
              static_cast<long long>(relogio.elapsed()));
}

// The child of the test above (skipped when run on its own).
TEST(ParadaFilho, PararComPedidoPreso) {
  const QString url = qEnvironmentVariable("KORVA_PARADA_URL");
  const QString estado = qEnvironmentVariable("KORVA_PARADA_ESTADO");
  if (url.isEmpty()) GTEST_SKIP() << "parte do teste ServidorMudoNaoSeguraOFimDoProcesso";
  // KDX_KORVA_CA_FILE comes from the parent, which made the peer's certificates.
  auto inst = std::make_unique<Instalacao>(url);
  inst->pelo_ambiente();
  KorvaCloudService& s = inst->servico();
  s.enfileirar_evento("test.started", Json::object());
  s.iniciar();
  // Reads the server's log file until the event request appears. Only then is the worker known to
  // be held inside it, which is what the stop must cope with.
  ASSERT_TRUE(teste::esperar_ate(
      [&] {
        return teste::ler_texto(estado + "/pedidos.jsonl").find("/api/v1/events") !=
               std::string::npos;
      },
      20));
  QElapsedTimer t;
  t.start();
  s.parar(PARADA_CLOUD_S);
  std::printf("parar com o servidor mudo: %lld ms\n", static_cast<long long>(t.elapsed()));
  // A request that was cut got no answer, so its row must still be there.
  EXPECT_EQ(s.fila()->quantidade(), 1);
  // Destroys the service inside the test, so its teardown also counts in the time the parent
  // measures.
  inst.reset();
}

}  // namespace
}  // namespace korva
