// The cloud service over a scripted transport and an in-memory secret storage (the real client is
// tested against the fake cloud peer, the real storage by its own tests): how requests are built
// and answers read, the sign-in and what it stores, the token bound to the address it was issued
// for, the end of a session that keeps the outbox, the worker's deliveries and its stop.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "apoio_cloud.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_sync.h"
#include "cloud/fila_cloud.h"

namespace korva {
namespace {

using teste::cabecalho;
using teste::TransporteRoteiro;

// Drives KorvaCloudService through TransporteRoteiro: a test sets the function that answers
// requests, calls the service, and then reads the requests recorded. The folder, storage,
// environment and clock belong to the fixture and reach the service through deps(), so dropping
// servico_ and calling servico() again acts as a new start over the same state. entrar() leaves a
// signed-in service with the script and the request log cleared. Direct calls run on the test's
// thread. Tests of the worker call iniciar(), poll with esperar_ate, and use short sleeps to show
// that nothing more is sent.
class Nuvem : public ::testing::Test {
 protected:
  QTemporaryDir pasta_;
  TransporteRoteiro transporte_;
  teste::CofreMemoria cofre_;
  std::map<std::string, QString> env_;
  // Guards env_, which the worker can read through the `ambiente` function while a test changes it
  // from its own thread.
  std::mutex m_env_;
  // Declared after the folder, transport, storage and environment it uses, so it is destroyed
  // before them.
  std::unique_ptr<KorvaCloudService> servico_;
  std::atomic<double> adiantar_s_{0};  // moves the service's monotonic clock forward

  // Everything is passed by pointer or through `this`, so successive services share one transport
  // log and one storage.
  KorvaCloudService::Dependencias deps() {
    KorvaCloudService::Dependencias d;
    d.pasta_dados = pasta_.path();
    d.transporte = &transporte_;
    d.cofre = &cofre_;
    d.installation_id = [] { return std::string("inst_0123456789abcdef0123456789abcdef"); };
    // Real steady time plus an offset in seconds. Adding 10 to the offset makes a waiting period
    // of the service pass at once, without a sleep.
    d.relogio = [this] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                 .count() +
             adiantar_s_.load();
    };
    // Looked up on each call, so definir_env() affects a service that already exists. An absent
    // name and an empty value look the same to it.
    d.ambiente = [this](const char* nome) {
      std::lock_guard t(m_env_);
      auto it = env_.find(nome);
      return it == env_.end() ? QString() : it->second;
    };
    return d;
  }
  // The spaces around the version are deliberate: the User-Agent and app_version checks expect a
  // plain 1.2.3.
  KorvaCloudService& servico() {
    if (!servico_) servico_ = std::make_unique<KorvaCloudService>(" 1.2.3 ", deps());
    return *servico_;
  }
  void definir_env(const char* nome, const QString& valor) {
    std::lock_guard t(m_env_);
    env_[nome] = valor;
  }
  QString arquivo_config() const { return pasta_.filePath("korva_cloud.json"); }
  // A missing or unreadable file gives a null Json, so the comparisons that follow fail without an
  // exception from the reader.
  Json config_no_disco() const { return ler_objeto_json(arquivo_config()).value_or(Json()); }
  void escrever_config(const Json& j) { ASSERT_TRUE(gravar_json_atomico(arquivo_config(), j)); }

  // Signs in through the scripted server (lab `lab`, token `token`) at https://nuvem.teste.
  void entrar(const std::string& token = "tok-1", const std::string& lab = "lab_1") {
    definir_env(VARIAVEL_URL, "https://nuvem.teste/");
    transporte_.definir([token, lab](const http::Pedido&) {
      return TransporteRoteiro::responder(200, teste::resposta_sessao(token, lab).dump());
    });
    servico().entrar("ana@lab.com.br", "s3nha", "");
    // The empty function restores the transport's default answer, which the service accepts.
    // Clearing the log leaves the sign-in request out of each test's counts.
    transporte_.definir({});
    transporte_.limpar();
  }

  // Turns a CloudErro into its text so that it can be compared on one line. Any other kind of
  // exception passes through and fails the test. The marker in parentheses tells "nothing thrown"
  // apart from an empty message.
  static std::string erro_de(const std::function<void()>& f) {
    try {
      f();
    } catch (const CloudErro& e) {
      return e.what();
    }
    return "(sem erro)";
  }
};

TEST_F(Nuvem, PedidoLevaOsCabecalhosDoServicoEOTokenSomenteQuandoHa) {
  // Address and paths are badly joined on purpose: outer spaces, two trailing slashes here, and
  // two or no leading slashes in the paths below. All of them must come out with one slash between
  // base and path.
  definir_env(VARIAVEL_URL, "  https://nuvem.teste/base//  ");
  // An explicit empty token means no Authorization header, and no body means no Content-Type. The
  // second call passes both and must carry both headers.
  servico().http_json("//api/v1/samples?limit=5", "GET", std::nullopt, std::string());
  servico().http_json("api/v1/events", "POST", Json{{"texto", "ação"}}, std::string("abc"));
  const auto p = transporte_.pedidos();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].url, "https://nuvem.teste/base/api/v1/samples?limit=5");
  EXPECT_EQ(p[0].metodo, "GET");
  EXPECT_EQ(p[0].user_agent, "KDX-Korva/1.2.3");
  EXPECT_EQ(cabecalho(p[0], "Accept"), "application/json");
  EXPECT_EQ(cabecalho(p[0], "X-Installation-ID"), "inst_0123456789abcdef0123456789abcdef");
  EXPECT_FALSE(cabecalho(p[0], "Authorization"));
  EXPECT_FALSE(cabecalho(p[0], "Content-Type"));
  EXPECT_FALSE(p[0].corpo);
  // The transport is told not to follow redirects; the service turns a 3xx answer into an error
  // itself, so the request is never repeated elsewhere.
  EXPECT_FALSE(p[0].seguir_redirecionamentos);
  // Each request carries the flag with which a stop can cut it.
  EXPECT_NE(p[0].cancelar, nullptr);
  EXPECT_EQ(p[1].url, "https://nuvem.teste/base/api/v1/events");
  EXPECT_EQ(cabecalho(p[1], "Authorization"), "Bearer abc");
  EXPECT_EQ(cabecalho(p[1], "Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(p[1].corpo, R"({"texto":"ação"})");  // compact, non-ASCII as is
}

TEST_F(Nuvem, EnderecoQueNaoEHttpsFalhaAntesDeQualquerConexao) {
  // The four cover plain HTTP, another scheme, HTTPS without a host, and a host without a scheme.
  for (const char* url : {"http://nuvem.teste", "ftp://nuvem.teste", "https://", "nuvem.teste"}) {
    SCOPED_TRACE(url);
    definir_env(VARIAVEL_URL, url);
    EXPECT_EQ(erro_de([&] { servico().http_json("/api/v1/samples"); }),
              "O endereco do Korva Cloud precisa usar HTTPS.");
  }
  // The stored address counts the same way when the environment names none.
  definir_env(VARIAVEL_URL, "");
  // The stored address is read by a new service, so the old one is dropped before the file is
  // written.
  servico_.reset();
  Json c = cloud::config_padrao();
  c["api_base_url"] = "HTTP://nuvem.teste";
  escrever_config(c);
  EXPECT_EQ(erro_de([&] { servico().http_json("/api/v1/samples"); }),
            "O endereco do Korva Cloud precisa usar HTTPS.");
  // Covers the environment cases and the stored one together: the address is refused before the
  // transport is called at all.
  EXPECT_TRUE(transporte_.pedidos().empty());
  // Letter case of the scheme does not matter.
  definir_env(VARIAVEL_URL, "HTTPS://nuvem.teste");
  EXPECT_EQ(erro_de([&] { servico().http_json("/api/v1/samples"); }), "(sem erro)");
}

TEST_F(Nuvem, RespostasViramResultadoOuAMensagemCerta) {
  definir_env(VARIAVEL_URL, "https://nuvem.teste");
  // 100 characters longer than what may be shown, so the 500 case below proves the cut at 300.
  const std::string longo(400, 'x');
  // With status 200, an empty body counts as an empty object, and objects and arrays pass. A bare
  // string, non-JSON text or invalid UTF-8 is refused, and `ok` false becomes an error with its
  // text trimmed. For error statuses the `error` field comes first, then the body's text when it
  // is not JSON, and otherwise a sentence with the HTTP number, as for the 404 with no body and
  // the 503 that only has `detail`.
  struct Caso {
    long status;
    std::string corpo;
    std::string erro;  // empty: accepted
    Json resultado;
  } casos[] = {
      {200, "", "", Json::object()},
      {200, R"({"ok":true,"n":1})", "", Json{{"ok", true}, {"n", 1}}},
      {200, R"([1,2])", "", Json::array({1, 2})},
      {200, R"({"ok":false,"error":"  Lote recusado  "})", "Lote recusado", {}},
      {200, R"({"ok":false})", "Operacao recusada pelo Korva Cloud.", {}},
      {200, "<html>", "O Korva Cloud retornou uma resposta invalida.", {}},
      {200, "\"texto\"", "O Korva Cloud retornou uma resposta invalida.", {}},
      {200, "{\"a\":\"\xff\"}", "O Korva Cloud retornou uma resposta invalida.", {}},
      {500, longo, std::string(300, 'x'), {}},
      {500, "<h1>Erro</h1>", "<h1>Erro</h1>", {}},
      {422, R"({"error":"Campo ausente"})", "Campo ausente", {}},
      {404, "", "Korva Cloud retornou HTTP 404.", {}},
      {503, R"({"detail":"x"})", "Korva Cloud retornou HTTP 503.", {}},
      {401, R"({"error":"Credenciais invalidas"})", "Credenciais invalidas", {}},
      {307,
       "",
       "O Korva Cloud redirecionou o pedido para outro endereco; por seguranca o pedido "
       "nao foi repetido.",
       {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.corpo.substr(0, 40));
    transporte_.definir(
        [&c](const http::Pedido&) { return TransporteRoteiro::responder(c.status, c.corpo); });
    Json obtido;
    // The empty token makes the 401 row a plain refusal of this one request, with no session to
    // end.
    const std::string erro = erro_de([&] { obtido = servico().http_json("/x", "GET", {}, ""); });
    if (c.erro.empty()) {
      EXPECT_EQ(erro, "(sem erro)");
      EXPECT_EQ(obtido, c.resultado);
    } else {
      EXPECT_EQ(erro, c.erro);
    }
  }
}

// Connection, TLS and deadline failures share one opening followed by the transport's detail.
// Size, address and redirect failures have fixed sentences of their own.
TEST_F(Nuvem, FalhasDoTransporteViramAsMensagensDoServico) {
  definir_env(VARIAVEL_URL, "https://nuvem.teste");
  const struct {
    http::FalhaHttp tipo;
    std::string esperado;
  } casos[] = {
      {http::FalhaHttp::Conexao, "Nao foi possivel acessar o Korva Cloud: a conexão foi recusada"},
      {http::FalhaHttp::Tls, "Nao foi possivel acessar o Korva Cloud: a conexão foi recusada"},
      {http::FalhaHttp::Prazo, "Nao foi possivel acessar o Korva Cloud: a conexão foi recusada"},
      {http::FalhaHttp::Tamanho, "A resposta do Korva Cloud excedeu o limite permitido."},
      {http::FalhaHttp::Endereco, "O endereco do Korva Cloud precisa usar HTTPS."},
      {http::FalhaHttp::Redirecionamento,
       "O Korva Cloud redirecionou o pedido para outro endereco; por seguranca o pedido nao foi "
       "repetido."},
  };
  for (const auto& c : casos) {
    transporte_.definir([&c](const http::Pedido&) -> http::Resposta {
      // The same detail is thrown for each kind, so the last three rows also show that it is
      // dropped there.
      throw http::ErroHttp(c.tipo, "a conexão foi recusada");
    });
    EXPECT_EQ(erro_de([&] { servico().http_json("/x"); }), c.esperado);
  }
  // An answer over the cap that a transport let through is refused all the same.
  transporte_.definir([](const http::Pedido&) {
    // One byte above the cap, and made of spaces only. The error expected is the one about size,
    // so the length has to be checked before the body is read as JSON.
    return TransporteRoteiro::responder(200, std::string(http::MAX_RESPOSTA_PADRAO + 1, ' '));
  });
  EXPECT_EQ(erro_de([&] { servico().http_json("/x"); }),
            "A resposta do Korva Cloud excedeu o limite permitido.");
}

TEST_F(Nuvem, EntrarEnviaOsDadosComoDigitadosEGuardaSoAFormaProtegida) {
  definir_env(VARIAVEL_URL, "https://nuvem.teste/");
  Json prov = {{"company", {{"name", "Lab"}}}};
  // The server's answer carries a provisioning object, which must reach the returned status
  // unchanged.
  transporte_.definir([&](const http::Pedido&) {
    Json r = teste::resposta_sessao("segredo-do-token");
    r["provisioning"] = prov;
    return TransporteRoteiro::responder(200, r.dump());
  });
  // Each argument has stray spaces, but they are treated differently: e-mail and serial are
  // trimmed, and the e-mail is also put in lower case, while the password goes exactly as typed
  // because a space can be part of it.
  const StatusCloud s = servico().entrar("  Ana.Souza@LAB.com.BR ", " Senha com espaço ", " SN-7 ");
  const auto p = transporte_.pedidos();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].metodo, "POST");
  EXPECT_EQ(p[0].url, "https://nuvem.teste/api/v1/session");
  EXPECT_FALSE(cabecalho(p[0], "Authorization"));
  const Json corpo = Json::parse(*p[0].corpo);
  EXPECT_EQ(corpo["email"], "ana.souza@lab.com.br");
  EXPECT_EQ(corpo["password"], " Senha com espaço ");
  EXPECT_EQ(corpo["installation_id"], "inst_0123456789abcdef0123456789abcdef");
  EXPECT_EQ(corpo["app_version"], "1.2.3");
  EXPECT_EQ(corpo["equipment_serial"], "SN-7");
  EXPECT_FALSE(corpo["platform"].get<std::string>().empty());

  EXPECT_EQ(s.state, "online");
  EXPECT_EQ(s.message, "Korva Cloud conectado");
  EXPECT_FALSE(s.last_success_at.empty());
  EXPECT_TRUE(s.authenticated);
  EXPECT_EQ(s.lab_id, "lab_1");
  EXPECT_EQ(s.user_email, "ana@lab.com.br");
  EXPECT_EQ(s.provisioning, prov);

  const Json disco = config_no_disco();
  EXPECT_EQ(disco["enabled"], true);
  EXPECT_EQ(disco["api_base_url"], "https://nuvem.teste");
  EXPECT_EQ(disco["lab_id"], "lab_1");
  EXPECT_EQ(disco["organization_id"], "org_1");
  EXPECT_EQ(disco["user_id"], "usr_1");
  EXPECT_EQ(disco["session_expires_at"], "2027-02-01T00:00:00Z");
  // The file may hold a protected form of the token, never its readable text.
  EXPECT_EQ(teste::ler_texto(arquivo_config()).find("segredo-do-token"), std::string::npos);
  // What is in memory and what was written must agree, or a restart would behave differently from
  // the running service.
  EXPECT_EQ(config_no_disco(), servico().config());
  // Later requests carry the stored token.
  servico().http_json("/api/v1/samples");
  // http_json() without a token argument uses the session's token, unlike the calls that pass one
  // explicitly.
  EXPECT_EQ(cabecalho(transporte_.pedidos().back(), "Authorization"), "Bearer segredo-do-token");
}

TEST_F(Nuvem, EntrarSemCofreOuComSessaoInvalidaNaoGuardaNada) {
  definir_env(VARIAVEL_URL, "https://nuvem.teste");
  // Builds the service before the file is read, so anything it writes at start is already in
  // `antes`.
  servico();
  const std::string antes = teste::ler_texto(arquivo_config());
  // The server accepts the sign-in but the token cannot be stored. The service must then fail and
  // use the token it has just received to close that session, hence the second request, a DELETE.
  cofre_.recusar = true;
  transporte_.definir([](const http::Pedido&) {
    return TransporteRoteiro::responder(200, teste::resposta_sessao().dump());
  });
  EXPECT_EQ(erro_de([&] { servico().entrar("a@b.c", "x"); }), MSG_SEM_COFRE);
  // The session the server opened is closed there again.
  ASSERT_EQ(transporte_.pedidos().size(), 2u);
  EXPECT_EQ(transporte_.pedidos()[1].metodo, "DELETE");
  EXPECT_EQ(cabecalho(transporte_.pedidos()[1], "Authorization"), "Bearer tok-1");
  cofre_.recusar = false;
  // Three answers that are no session: a token without a laboratory, a blank token, and an array
  // in place of an object.
  for (Json r : {Json{{"access_token", "t"}}, Json{{"access_token", " "}, {"lab", {{"id", "l"}}}},
                 Json::array()}) {
    transporte_.definir(
        [r](const http::Pedido&) { return TransporteRoteiro::responder(200, r.dump()); });
    EXPECT_EQ(erro_de([&] { servico().entrar("a@b.c", "x"); }),
              "O servidor nao retornou uma sessao valida.");
  }
  // A refused sign-in (401 with no session in use) only fails that request.
  transporte_.definir([](const http::Pedido&) {
    return TransporteRoteiro::responder(401, R"({"error":"E-mail ou senha invalidos"})");
  });
  EXPECT_EQ(erro_de([&] { servico().entrar("a@b.c", "x"); }), "E-mail ou senha invalidos");
  // Compared after all five failed sign-ins, so none of them may have left a trace in the file.
  EXPECT_EQ(teste::ler_texto(arquivo_config()), antes);
  EXPECT_FALSE(servico().autenticado());
  EXPECT_EQ(cofre_.quantos(), 0u);
  EXPECT_EQ(servico().snapshot_status().state, "disabled");
}

TEST_F(Nuvem, TokenGuardadoSoVaiParaOEnderecoOndeFoiEmitido) {
  entrar();
  ASSERT_TRUE(servico().autenticado());
  // Another address from the environment: signed out, and nothing carries the token there.
  definir_env(VARIAVEL_URL, "https://outro.teste");
  // Signed out only for as long as the address differs: the stored token is kept, and setting the
  // first address again brings the session back without a new sign-in.
  EXPECT_FALSE(servico().autenticado());
  servico().http_json("/api/v1/samples");
  EXPECT_FALSE(cabecalho(transporte_.pedidos().back(), "Authorization"));
  definir_env(VARIAVEL_URL, "https://nuvem.teste");
  EXPECT_TRUE(servico().autenticado());

  // The settings file edited to name another host, read by a new start of the program.
  definir_env(VARIAVEL_URL, "");
  // From here on the file decides the address, since the variable is empty, and a new service has
  // to read it.
  servico_.reset();
  Json c = config_no_disco();
  c["api_base_url"] = "https://intruso.teste";
  escrever_config(c);
  EXPECT_FALSE(servico().autenticado());
  EXPECT_EQ(servico().snapshot_status().state, "disabled");
  transporte_.limpar();
  servico().iniciar();
  // The event is accepted even though autenticado() is false, since the settings still carry the
  // laboratory of the sign-in. It must simply not leave the machine.
  ASSERT_TRUE(servico().enfileirar_evento("test.started", Json::object()));
  servico().publicar_live(Json{{"carga", 1}});
  // Long enough for several passes of the worker, so the empty log below is a result and not a
  // matter of timing.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  servico().parar(1.5);
  EXPECT_TRUE(transporte_.pedidos().empty());
}

TEST_F(Nuvem, CofreQueNaoLeEConsultadoUmaVezPelaThreadDaTela) {
  entrar();
  servico_.reset();
  cofre_.recusar_leitura = true;
  // Taken after the sign-in, so only the reads of the new service are counted.
  const int antes = cofre_.leituras;
  EXPECT_FALSE(servico().autenticado());
  for (int i = 0; i < 50; ++i) servico().publicar_live(Json{{"carga_tf", i}});
  EXPECT_FALSE(servico().snapshot_status().authenticated);
  // Every live publication asks whether the session holds; the storage was asked once.
  EXPECT_EQ(cofre_.leituras - antes, 1);
}

TEST_F(Nuvem, TokenDoAmbienteComEnabledELabAutentica) {
  // This way of signing in needs three things together: `enabled`, a laboratory, and the token in
  // the environment. The spaces around the token are there to be trimmed.
  Json c = cloud::config_padrao();
  c["enabled"] = true;
  c["lab_id"] = "lab_env";
  c["installation_id"] = "inst_0123456789abcdef0123456789abcdef";
  escrever_config(c);
  definir_env(VARIAVEL_URL, "https://privada.teste");
  definir_env(VARIAVEL_TOKEN, "  tok-env  ");
  EXPECT_TRUE(servico().autenticado());
  // Signed in, but nothing has reached the server yet, so the state starts as offline and not
  // online.
  EXPECT_EQ(servico().snapshot_status().state, "offline");
  EXPECT_EQ(servico().snapshot_status().message, "Aguardando sincronizacao");
  servico().http_json("/api/v1/samples");
  EXPECT_EQ(transporte_.pedidos().back().url, "https://privada.teste/api/v1/samples");
  EXPECT_EQ(cabecalho(transporte_.pedidos().back(), "Authorization"), "Bearer tok-env");
  // Without `lab_id` (or `enabled`) the token alone does not sign in.
  c["lab_id"] = " ";
  escrever_config(c);
  // The edited file counts only for a new service; the running one keeps what it has read.
  servico_.reset();
  EXPECT_FALSE(servico().autenticado());
}

TEST_F(Nuvem, Um401NaSessaoEncerraMasGuardaAFilaEEntregaAposNovaEntradaNoMesmoLab) {
  entrar("tok-1", "lab_1");
  const auto id1 = servico().enfileirar_evento("test.finished", Json{{"n", 1}}, "evt_a");
  ASSERT_TRUE(id1);
  // The server ends the session on the first event.
  std::atomic<bool> revogado{true};
  // Refuses only requests that carry tok-1, as a server does after revoking one token.
  transporte_.definir([&](const http::Pedido& p) {
    if (revogado && cabecalho(p, "Authorization") == "Bearer tok-1")
      return TransporteRoteiro::responder(401, R"({"error":"Token revogado"})");
    return TransporteRoteiro::responder(200, R"({"ok":true})");
  });
  servico().iniciar();
  ASSERT_TRUE(teste::esperar_ate([&] { return !servico().autenticado(); }));
  // Passes go on, and the reason stays on the status line.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  StatusCloud s = servico().snapshot_status();
  EXPECT_EQ(s.state, "auth_required");
  EXPECT_EQ(s.message, MSG_ENCERRADO_ADMIN);
  // The refused event stays, because the refusal concerned the session and not the event.
  EXPECT_EQ(servico().fila()->quantidade(), 1);
  // Ending the session clears the sign-in but keeps the installation's identity and the address,
  // so signing in again continues as the same installation.
  const Json depois = config_no_disco();
  EXPECT_EQ(depois["enabled"], false);
  EXPECT_EQ(depois["access_token_protected"], "");
  EXPECT_EQ(depois["installation_id"], "inst_0123456789abcdef0123456789abcdef");
  EXPECT_EQ(depois["api_base_url"], "https://nuvem.teste");
  EXPECT_EQ(cofre_.quantos(), 0u);  // the revoked token is forgotten

  // A new sign-in to the same laboratory delivers what waited.
  transporte_.definir([&](const http::Pedido& p) {
    if (p.url.ends_with("/api/v1/session"))
      return TransporteRoteiro::responder(200, teste::resposta_sessao("tok-2", "lab_1").dump());
    return TransporteRoteiro::responder(200, R"({"ok":true})");
  });
  // The worker was not stopped, so the same thread has to pick up the new session on a later pass.
  servico().entrar("ana@lab.com.br", "s3nha");
  ASSERT_TRUE(teste::esperar_ate([&] { return servico().fila()->quantidade() == 0; }));
  const auto eventos = transporte_.para("/api/v1/events");
  // The log was not cleared and still has the attempt with tok-1, so only the last request is
  // checked.
  ASSERT_FALSE(eventos.empty());
  EXPECT_EQ(cabecalho(eventos.back(), "Authorization"), "Bearer tok-2");
  EXPECT_EQ(Json::parse(*eventos.back().corpo)["event_id"], "evt_a");
  EXPECT_TRUE(teste::esperar_ate(
      [&] { return servico().snapshot_status().message == "Dados sincronizados"; }));
  servico().parar(1.5);
}

// Rows are tied to the laboratory that was signed in when they were queued; two sign-ins over the
// same outbox show it.
TEST_F(Nuvem, EventosDeOutroLabNuncaVaoComOTokenDesteLab) {
  entrar("tok-a", "lab_a");
  servico().enfileirar_evento("test.started", Json{{"n", 1}}, "evt_do_a");
  servico().sair();
  // Signing out keeps the row for its own laboratory.
  EXPECT_EQ(servico().fila()->quantidade(), 1);
  EXPECT_EQ(servico().snapshot_status().message, "Korva Cloud desconectado");
  const auto deletes = transporte_.para("/api/v1/session");
  // entrar() cleared its own POST from the log, so the sign-out is the only request left for this
  // path.
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].metodo, "DELETE");
  EXPECT_EQ(deletes[0].corpo, "{}");
  EXPECT_EQ(cabecalho(deletes[0], "Authorization"), "Bearer tok-a");

  entrar("tok-b", "lab_b");
  servico().enfileirar_evento("test.started", Json{{"n", 2}}, "evt_do_b");
  servico().iniciar();
  // The first event is awaited, then the pause gives the worker time to send a second one. Without
  // it, lab_a's row could still be on its way when the count is taken.
  ASSERT_TRUE(teste::esperar_ate([&] { return transporte_.para("/api/v1/events").size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  servico().parar(1.5);
  const auto eventos = transporte_.para("/api/v1/events");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(Json::parse(*eventos[0].corpo)["event_id"], "evt_do_b");
  EXPECT_EQ(Json::parse(*eventos[0].corpo)["payload"]["lab_id"], "lab_b");
  EXPECT_EQ(servico().fila()->quantidade(), 1);  // lab_a's row still waits
}

TEST_F(Nuvem, ForaDaSessaoNadaEnfileiradoNemPublicado) {
  // No id is returned and no row is written, so nothing piles up on a computer that never signed
  // in.
  EXPECT_FALSE(servico().enfileirar_evento("test.started", Json::object()));
  servico().publicar_live(Json{{"carga", 1}});
  EXPECT_EQ(servico().fila()->quantidade(), 0);
  servico().iniciar();
  // Waiting for this message proves the worker has made a pass; only then does the empty log mean
  // that it chose to send nothing.
  ASSERT_TRUE(teste::esperar_ate(
      [&] { return servico().snapshot_status().message == MSG_NAO_CONFIGURADO; }));
  servico().parar(1.5);
  EXPECT_TRUE(transporte_.pedidos().empty());
}

TEST_F(Nuvem, WorkerEntregaEmOrdemCodificaOPdfNoEnvioEAgrupaOAoVivo) {
  entrar();
  QFile pdf(pasta_.filePath("laudo.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write("%PDF-1.4 laudo");
  pdf.close();
  // Event 3 points to a real PDF. All the events are queued before the worker starts, so their
  // order and the file's handling do not depend on timing.
  for (int i = 0; i < 20; ++i)
    servico().enfileirar_evento("test.sample", Json{{"i", i}}, "evt_" + std::to_string(100 + i),
                                i == 3 ? pasta_.filePath("laudo.pdf") : QString());
  // The file does not exist. The event must still be delivered, with a null PDF field, and must
  // not hold up the outbox.
  servico().enfileirar_evento("test.finished", Json::object(), "evt_sem_pdf",
                              pasta_.filePath("nao-existe.pdf"));
  for (int i = 0; i < 50; ++i) servico().publicar_live(Json{{"carga_tf", i}});
  servico().iniciar();
  ASSERT_TRUE(teste::esperar_ate([&] { return servico().fila()->quantidade() == 0; }));
  // An empty outbox says nothing about the live channel, which is sent separately, so the last
  // reading is awaited on its own.
  ASSERT_TRUE(teste::esperar_ate([&] {
    const auto l = transporte_.para("/live");
    return !l.empty() && Json::parse(*l.back().corpo)["carga_tf"] == 49;
  }));
  servico().parar(1.5);
  const auto eventos = transporte_.para("/api/v1/events");
  ASSERT_EQ(eventos.size(), 21u);
  for (int i = 0; i < 20; ++i) {
    const Json e = Json::parse(*eventos[i].corpo);
    EXPECT_EQ(e["event_id"], "evt_" + std::to_string(100 + i));
    EXPECT_EQ(e["payload"]["installation_id"], "inst_0123456789abcdef0123456789abcdef");
    EXPECT_EQ(e["payload"]["app_version"], "1.2.3");
    // Events queued without a file have no such key at all, which differs from the null given when
    // the file is missing.
    EXPECT_EQ(e["payload"].contains("report_pdf_base64"), i == 3);
  }
  EXPECT_EQ(Json::parse(*eventos[3].corpo)["payload"]["report_pdf_base64"],
            QByteArray("%PDF-1.4 laudo").toBase64().toStdString());
  EXPECT_TRUE(Json::parse(*eventos[20].corpo)["payload"]["report_pdf_base64"].is_null());
  // The laboratory is part of the live path and is repeated in the body.
  const auto live = transporte_.para("/api/v1/labs/lab_1/live");
  EXPECT_EQ(live.size(), 1u);  // fifty publications, one send of the latest
  EXPECT_EQ(live[0].metodo, "PUT");
  EXPECT_EQ(Json::parse(*live[0].corpo)["lab_id"], "lab_1");
  EXPECT_FALSE(Json::parse(*live[0].corpo)["sent_at"].get<std::string>().empty());
}

TEST_F(Nuvem, FalhaDeEntregaAdiaOEventoEMostraOMotivo) {
  entrar();
  servico().enfileirar_evento("test.started", Json::object(), "evt_1");
  // Only the events route fails, so the status seen can only come from the delivery.
  transporte_.definir([](const http::Pedido& p) -> http::Resposta {
    if (p.url.ends_with("/events")) throw http::ErroHttp(http::FalhaHttp::Conexao, "sem rota");
    return TransporteRoteiro::responder(200, "{}");
  });
  servico().iniciar();
  ASSERT_TRUE(teste::esperar_ate(
      [&] { return servico().snapshot_status().message == "Sincronizacao pendente"; }));
  // 800 ms lets several passes go by but stays below the 2 s delay, so a second request would mean
  // the delay is ignored.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  servico().parar(1.5);
  const StatusCloud s = servico().snapshot_status();
  EXPECT_EQ(s.state, "offline");
  EXPECT_EQ(s.last_error, "Nao foi possivel acessar o Korva Cloud: sem rota");
  // One attempt, then it waits its delay (2 s) instead of being retried every pass.
  EXPECT_EQ(transporte_.para("/events").size(), 1u);
  EXPECT_EQ(servico().fila()->quantidade(), 1);
}

TEST_F(Nuvem, ComANuvemForaDoArAFilaEsperaInteiraEChegaNaOrdemQuandoVolta) {
  // A fails twice while the cloud is out of reach; B is queued after that. Each on its own delay,
  // B (one failure, 2 s) would come due before A (two failures, 4 s) and reach the cloud first.
  entrar();
  // `fora` switches the scripted cloud off and on, and `tentativas` counts the calls in both
  // states; both are shared with the worker, hence atomic.
  std::atomic<bool> fora{true};
  std::atomic<int> tentativas{0};
  std::mutex m;
  std::vector<std::string> entregues;
  transporte_.definir([&](const http::Pedido& p) -> http::Resposta {
    if (!p.url.ends_with("/events")) return TransporteRoteiro::responder(200, "{}");
    ++tentativas;
    if (fora) throw http::ErroHttp(http::FalhaHttp::Conexao, "sem rota");
    std::lock_guard t(m);
    entregues.push_back(Json::parse(*p.corpo)["event_id"].get<std::string>());
    return TransporteRoteiro::responder(200, R"({"ok":true})");
  });
  servico().enfileirar_evento("test.started", Json::object(), "evt_a");
  servico().iniciar();
  // The second attempt comes about 2 s after the first, and A then has to wait 4 s more.
  ASSERT_TRUE(teste::esperar_ate([&] { return tentativas >= 2; }));
  servico().enfileirar_evento("test.rupture_detected", Json::object(), "evt_b");
  // Time for passes with B in the outbox and the cloud still away. If B were tried by itself here
  // it would fail once, come due about 2 s later, and overtake A, which is due about 4 s after its
  // second failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  fora = false;
  // The 15 s leaves room for A's 4 s delay, since nothing goes out until it has passed.
  ASSERT_TRUE(teste::esperar_ate([&] { return servico().fila()->quantidade() == 0; }, 15));
  servico().parar(1.5);
  std::lock_guard t(m);
  EXPECT_EQ(entregues, (std::vector<std::string>{"evt_a", "evt_b"}));
}

TEST_F(Nuvem, UmEventoRecusadoEsperaSozinhoEOsSeguintesPassam) {
  // A refusal is the event's own fault: it waits its delay, the later ones are delivered.
  entrar();
  std::mutex m;
  std::vector<std::string> entregues;
  transporte_.definir([&](const http::Pedido& p) -> http::Resposta {
    if (!p.url.ends_with("/events")) return TransporteRoteiro::responder(200, "{}");
    const std::string id = Json::parse(*p.corpo)["event_id"].get<std::string>();
    // A 422 answers for this one event, unlike the connection failure of the previous test, which
    // says nothing about the event and holds back the whole outbox.
    if (id == "evt_ruim") return TransporteRoteiro::responder(422, R"({"error":"Campo ausente"})");
    std::lock_guard t(m);
    entregues.push_back(id);
    return TransporteRoteiro::responder(200, R"({"ok":true})");
  });
  servico().enfileirar_evento("test.started", Json::object(), "evt_ruim");
  servico().enfileirar_evento("test.finished", Json::object(), "evt_bom");
  servico().iniciar();
  // One row left means evt_bom has gone while evt_ruim, the older one, still waits.
  ASSERT_TRUE(teste::esperar_ate([&] { return servico().fila()->quantidade() == 1; }));
  servico().parar(1.5);
  std::lock_guard t(m);
  EXPECT_EQ(entregues, (std::vector<std::string>{"evt_bom"}));
}

// One script plays three phases of the server: unreachable, answering, and session revoked. The
// order matters, because the last phase ends the session the others need.
TEST_F(Nuvem, AoVivoQueFalhaTentaDeNovoComOUltimoEUm401EncerraASessao) {
  entrar();
  std::atomic<int> modo{0};  // 0: no route; 1: answers; 2: the session is revoked
  transporte_.definir([&](const http::Pedido& p) -> http::Resposta {
    if (!p.url.ends_with("/live")) return TransporteRoteiro::responder(200, "{}");
    if (modo == 0) throw http::ErroHttp(http::FalhaHttp::Conexao, "sem rota");
    if (modo == 2) return TransporteRoteiro::responder(401, R"({"error":"Revogado"})");
    return TransporteRoteiro::responder(200, "{}");
  });
  servico().publicar_live(Json{{"carga_tf", 1}});
  servico().iniciar();
  ASSERT_TRUE(teste::esperar_ate(
      [&] { return servico().snapshot_status().message == "Telemetria aguardando conexao"; }));
  EXPECT_EQ(servico().snapshot_status().state, "offline");
  // Switched before the new reading is published, so that reading meets a server that answers.
  modo = 1;
  servico().publicar_live(Json{{"carga_tf", 2}});
  ASSERT_TRUE(teste::esperar_ate(
      [&] { return servico().snapshot_status().message == "Monitoramento ao vivo"; }));
  auto live = transporte_.para("/live");
  ASSERT_EQ(live.size(), 2u);  // the failed one, then only the latest
  // The new reading replaced the one that had failed; old live values are not sent late.
  EXPECT_EQ(Json::parse(*live[1].corpo)["carga_tf"], 2);

  modo = 2;
  servico().publicar_live(Json{{"carga_tf", 3}});
  ASSERT_TRUE(teste::esperar_ate([&] { return !servico().autenticado(); }));
  // Shows that no further live request follows the 401; the count of 3 below is the failed one,
  // the accepted one and the revoked one.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  servico().parar(1.5);
  EXPECT_EQ(servico().snapshot_status().message, MSG_ENCERRADO_ADMIN);
  EXPECT_EQ(transporte_.para("/live").size(), 3u);
}

TEST_F(Nuvem, FilaQueNaoAbreNaoDerrubaOServicoNemOAoVivo) {
  entrar();
  // Closes the outbox before its files are removed and replaced.
  servico_.reset();
  // Something that is not a database where the outbox should be.
  for (const char* f :
       {"korva_cloud_queue.db", "korva_cloud_queue.db-wal", "korva_cloud_queue.db-shm"})
    QFile::remove(pasta_.filePath(f));
  // Puts a folder where the database file should be, with another inside it, so SQLite cannot open
  // that path.
  ASSERT_TRUE(QDir(pasta_.path()).mkpath("korva_cloud_queue.db/x"));
  EXPECT_TRUE(servico().autenticado());
  // Queuing reports the failure to its caller, since the event would otherwise be lost unnoticed.
  // The status just shows 0 pending, and the live channel goes on.
  EXPECT_THROW(servico().enfileirar_evento("test.started", Json::object()), FilaErro);
  EXPECT_EQ(servico().snapshot_status().pending_events, 0);
  servico().publicar_live(Json{{"carga_tf", 7}});
  servico().iniciar();
  EXPECT_TRUE(teste::esperar_ate([&] { return !transporte_.para("/live").empty(); }));
  servico().parar(1.5);
  EXPECT_EQ(servico().snapshot_status().message, "Monitoramento ao vivo");
  // Once the folder is mended, the outbox opens on a later try.
  ASSERT_TRUE(QDir(pasta_.filePath("korva_cloud_queue.db")).removeRecursively());
  // Attempts to open the outbox are spaced by the service's clock, so jumping 10 s ahead allows
  // the next one without a real wait.
  adiantar_s_ = 10;
  EXPECT_TRUE(servico().enfileirar_evento("test.started", Json::object()));
  EXPECT_EQ(servico().snapshot_status().pending_events, 1);
}

TEST_F(Nuvem, PararNaoEsperaUmPedidoPresoAlemDoPrazo) {
  entrar();
  servico().enfileirar_evento("test.started", Json::object(), "evt_1");
  // A transport that ignores the cancel and stays blocked for a while.
  std::atomic<bool> liberar{false};
  std::atomic<bool> dentro{false};
  transporte_.definir([&](const http::Pedido&) {
    dentro = true;
    while (!liberar) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return TransporteRoteiro::responder(200, "{}");
  });
  // The count is for the whole process, so the test compares with the value found here and not
  // with zero.
  const int antes = KorvaCloudService::workers_no_processo();
  servico().iniciar();
  ASSERT_TRUE(teste::esperar_ate([&] { return dentro.load(); }));
  // 0.2 s is far too short for this transport, so parar() has to return with the worker still
  // running.
  servico().parar(0.2);
  EXPECT_EQ(KorvaCloudService::workers_no_processo(), antes + 1);  // let go, still alive
  // The worker outlives the service object, so what it still touches after its request returns
  // must not belong to that object.
  servico_.reset();  // the service goes while its worker is still blocked
  liberar = true;
  // Also keeps the test from going on, and from destroying the variables the script refers to,
  // before the worker that uses them has ended.
  EXPECT_TRUE(
      teste::esperar_ate([&] { return KorvaCloudService::workers_no_processo() == antes; }));

  // A transport that honours the cancel ends at once.
  servico().enfileirar_evento("test.started", Json::object(), "evt_2");
  transporte_.definir([&](const http::Pedido& p) -> http::Resposta {
    while (!p.cancelar->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Raised once the flag is set, as a client that was told to stop; the service must not take it
    // for a network failure.
    throw http::ErroHttp(http::FalhaHttp::Cancelado, "cancelado");
  });
  servico().iniciar();
  ASSERT_TRUE(teste::esperar_ate([&] { return !transporte_.para("/events").empty(); }));
  // The 5 s are only an upper limit: with the cancel honoured, the worker has ended when this
  // returns, as the next line checks.
  servico().parar(5.0);
  EXPECT_EQ(KorvaCloudService::workers_no_processo(), antes);
  // The cut transfer is not counted against the event.
  const auto restantes = servico().fila()->proximos("lab_1");
  ASSERT_EQ(restantes.size(), 1u);
  EXPECT_EQ(restantes[0].event_id, "evt_2");
  // Counting the cut as a failure would delay the event at the next start although nothing was
  // wrong with it.
  EXPECT_EQ(restantes[0].attempts, 0);
}

// ---- the schedule's samples and the workspace batch ------------------------------------------

TEST_F(Nuvem, AmostrasELoteExigemSessao) {
  // Both calls check the session before anything else, each with its own sentence, and the
  // transport is never reached.
  EXPECT_EQ(erro_de([&] { servico().listar_amostras(); }),
            "Entre no Korva Cloud para sincronizar as amostras.");
  EXPECT_EQ(erro_de([&] { servico().sincronizar_workspace(); }),
            "Entre no Korva Cloud para sincronizar esta prensa.");
  EXPECT_TRUE(transporte_.pedidos().empty());
}

TEST_F(Nuvem, ListaDeAmostrasEmQualquerDasFormasAceitas) {
  entrar();
  // The first key that holds an array wins: in the third row `samples` is an object, so `items` is
  // used and gives 2. Inside `data` the list may be direct or one level deeper. An object with no
  // list under an accepted key is an error, while an empty list is valid.
  const struct {
    const char* corpo;
    std::size_t quantas;  // objects of the list; -1: the invalid list error
  } casos[] = {
      {R"([{"id":"a"}, 3, {"id":"b"}])", 2},  // not objects are dropped
      {R"({"samples":[{"id":"a"}]})", 1},
      {R"({"samples":{}, "items":[{"id":"a"},{"id":"b"}]})", 2},
      {R"({"results":[]})", 0},
      {R"({"data":[{"id":"a"}]})", 1},
      {R"({"data":{"items":[{"id":"a"}]}})", 1},
      {R"({"data":{"results":[{"id":"a"},{"id":"b"},{"id":"c"}]}})", 3},
      {R"({"data":{"other":[]}})", std::size_t(-1)},
      {R"({"ok":true})", std::size_t(-1)},
  };
  for (const auto& c : casos) {
    transporte_.definir(
        [&c](const http::Pedido&) { return TransporteRoteiro::responder(200, c.corpo); });
    if (c.quantas == std::size_t(-1)) {
      EXPECT_EQ(erro_de([&] { servico().listar_amostras(); }),
                "O Korva Cloud retornou uma lista de amostras inválida.")
          << c.corpo;
    } else {
      EXPECT_EQ(servico().listar_amostras().size(), c.quantas) << c.corpo;
      EXPECT_EQ(servico().snapshot_status().message, "Agenda sincronizada");
    }
  }
  // The cases above left their own requests in the log, and the three limits below are checked by
  // position.
  transporte_.limpar();
  transporte_.definir([](const http::Pedido&) { return TransporteRoteiro::responder(200, "[]"); });
  // The limit is kept between 1 and 500: 300 goes as it is, 9000 becomes 500 and 0 becomes 1.
  servico().listar_amostras(300);
  servico().listar_amostras(9000);
  servico().listar_amostras(0);
  const auto p = transporte_.pedidos();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].url, "https://nuvem.teste/api/v1/samples?limit=300");
  EXPECT_EQ(p[1].url, "https://nuvem.teste/api/v1/samples?limit=500");
  EXPECT_EQ(p[2].url, "https://nuvem.teste/api/v1/samples?limit=1");
}

TEST_F(Nuvem, LoteUsaOCursorCodificadoESoAConfirmacaoOMove) {
  entrar();
  // Holds the characters that would break a query if sent raw: `+`, `&`, `=`, `#`, `/`, a space
  // and a non-ASCII letter. Unencoded, `&lab=outro` would become a parameter of its own.
  const std::string cursor = "2026-03-10T22:30:00+00:00&lab=outro #1/é";
  // The revisions come as an integer, as text and as a decimal, and must be stored as 4, 7 and 2.
  // The spaces around the cursor must go.
  Json lote{{"tests", Json::array()},
            {"next_cursor", "  " + cursor + " "},
            {"company_revision", 4},
            {"equipment_revision", "7"},
            {"equipment_config_revision", 2.0}};
  transporte_.definir(
      [&lote](const http::Pedido&) { return TransporteRoteiro::responder(200, lote.dump()); });
  const Json r = servico().sincronizar_workspace();
  EXPECT_EQ(r["company_revision"], 4);
  EXPECT_EQ(servico().snapshot_status().message, "Prensa sincronizada");
  // The cursor moves only after the caller has applied the batch. If the program ended in between,
  // the next download would ask for the same data again and lose nothing.
  EXPECT_EQ(servico().config()["desktop_sync_cursor"], "");  // not moved by the download

  servico().confirmar_workspace(r);
  EXPECT_EQ(config_no_disco()["desktop_sync_cursor"], cursor);
  EXPECT_EQ(config_no_disco()["company_profile_revision"], 4);
  EXPECT_EQ(config_no_disco()["equipment_profile_revision"], 7);
  EXPECT_EQ(config_no_disco()["equipment_config_revision"], 2);

  // Asks for more than allowed, so the limit comes out as 500; the first call, with no argument,
  // used 100.
  servico().sincronizar_workspace(1000);
  const auto p = transporte_.pedidos();
  // Two downloads and one confirmation make two requests: confirming writes only to the local
  // settings.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].url, "https://nuvem.teste/api/v1/desktop-sync?limit=100");
  // Every character of the cursor that could change the query is encoded.
  EXPECT_EQ(p[1].url,
            "https://nuvem.teste/api/v1/desktop-sync?limit=500&since="
            "2026-03-10T22%3A30%3A00%2B00%3A00%26lab%3Doutro%20%231%2F%C3%A9");

  // A batch without a cursor keeps the stored one; its missing revisions are 0.
  servico().confirmar_workspace(Json{{"tests", Json::array()}, {"next_cursor", ""}});
  // An empty cursor must not erase the stored one, or the next download would start over from the
  // beginning.
  EXPECT_EQ(config_no_disco()["desktop_sync_cursor"], cursor);
  EXPECT_EQ(config_no_disco()["company_profile_revision"], 0);
}

TEST_F(Nuvem, LoteSemListaDeTestesEInvalidoEOCursorFica) {
  entrar();
  // The three bodies lack the list, have an object in its place, and are an array at the top.
  for (const char* corpo : {R"({"next_cursor":"c2"})", R"({"tests":{}})", "[]"}) {
    transporte_.definir(
        [corpo](const http::Pedido&) { return TransporteRoteiro::responder(200, corpo); });
    EXPECT_EQ(erro_de([&] { servico().sincronizar_workspace(); }),
              "O Korva Cloud retornou uma sincronização inválida.")
        << corpo;
  }
  // The first body did carry a cursor, c2; as the batch was refused, it must not have been stored.
  EXPECT_EQ(config_no_disco()["desktop_sync_cursor"], "");
}

}  // namespace
}  // namespace korva
