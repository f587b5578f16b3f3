// The HTTPS client against the independent fake cloud (tests/peers/nuvem_falsa.py): what it sends,
// and how it ends when the peer misbehaves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cloud/cliente_http.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

using http::ErroHttp;
using http::FalhaHttp;
using http::Pedido;
using nlohmann::json;
using teste::NuvemFalsa;

// Drives the HTTPS transport against local peers whose scripted behaviour and request log decide
// the outcome. A test sets a mode on the peer for a route, builds a request through the helper,
// sends it, then compares the answer or the thrown ErroHttp with what the peer logged. Looking
// from both ends matters: an error alone would not show whether a request had gone out first. A
// mode stays until it is replaced or cleared, so a test that goes on to an ordinary exchange
// clears it, and peers belong to one test, so logs start empty.
constexpr std::size_t MIB = 1024u * 1024u;
// Marker placed in the query, the Authorization header and the body of one request, so finding it
// in an error message shows that one of them leaked.
const std::string SEGREDO = "segredo-que-nao-aparece";

// Deadlines, size cap and redirect policy keep Pedido's defaults unless a test changes them.
// Content-Type is left to the caller because the first test expects it to be absent when there is
// no body.
Pedido pedido(const QString& url, const std::string& metodo = "GET") {
  Pedido p;
  p.metodo = metodo;
  p.url = url.toStdString();
  p.user_agent = "KDX-Korva/teste";
  p.cabecalhos = {{"Accept", "application/json"}, {"X-Installation-ID", "KDX-TESTE-0001"}};
  return p;
}

// Names are compared exactly, so asking for "content-type" succeeds only if the answer holds it in
// lower case. The first match wins and a missing header reads as an empty string.
std::string valor(const http::Resposta& r, const std::string& nome) {
  for (const auto& [n, v] : r.cabecalhos)
    if (n == nome) return v;
  return {};
}

class ClienteHttp : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so a missing openssl or a peer that did not start is
  // not mistaken for a transport fault. The members are already constructed by now; this looks at
  // how that went.
  void SetUp() override {
    ASSERT_TRUE(teste::certificados_teste().ok) << "openssl não gerou os certificados";
    ASSERT_TRUE(nuvem.ok()) << "a nuvem falsa não iniciou";
  }
  // Signs in with the peer's account and returns the token it issued.
  std::string entrar() {
    auto p = pedido(nuvem.url_base() + "/api/v1/session", "POST");
    p.cabecalhos.emplace_back("Content-Type", "application/json; charset=utf-8");
    p.corpo = R"({"email":"operador@laboratorio.test","password":"senha-de-teste"})";
    const auto r = http::transporte_padrao().enviar(p);
    // ASSERT macros need a void function, so a refused sign-in is recorded here and the code goes
    // on to the parse.
    EXPECT_EQ(r.status, 200) << r.corpo << " " << nuvem.pedidos().back().dump();
    // A missing token becomes an empty string, which the first test turns into a fatal assertion;
    // a body that is not JSON throws.
    return json::parse(r.corpo).value("access_token", "");
  }

  // Declared before the peer, so it is constructed first and destroyed last, and it is in place
  // for the peer's whole life.
  teste::VariavelAmbiente ca{http::VARIAVEL_CA, teste::certificados_teste().ca};
  NuvemFalsa nuvem;
  // A reference to the shared transport, not a new one, so whatever that object keeps between
  // requests carries over from test to test.
  http::TransporteHttp& cliente = http::transporte_padrao();
};

// Sends one request per row with a token from a real sign-in, then checks the peer's log, so what
// is verified is what crossed the wire and not what the caller filled in.
TEST_F(ClienteHttp, PedidosChegamComMetodoCaminhoCabecalhosECorpoComoEnviados) {
  const std::string token = entrar();
  ASSERT_FALSE(token.empty());

  struct Caso {
    std::string metodo, caminho;
    // No value means a request without a body, which the peer logs as an empty string. The DELETE
    // row makes sure a body also travels with that method.
    std::optional<std::string> corpo;
  };
  const std::vector<Caso> casos = {
      {"POST", "/api/v1/events", R"({"event_id":"ev-1","payload":{"obra":"Edifício Ação"}})"},
      {"PUT", "/api/v1/labs/lab-1/live", R"({"forca_kn":12.5})"},
      {"GET", "/api/v1/samples?limit=5", std::nullopt},
      {"GET", "/api/v1/desktop-sync?limit=20&since=c-9", std::nullopt},
      {"DELETE", "/api/v1/session", "{}"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.metodo + " " + c.caminho);
    auto p = pedido(nuvem.url_base() + QString::fromStdString(c.caminho), c.metodo);
    p.cabecalhos.emplace_back("Authorization", "Bearer " + token);
    if (c.corpo) p.cabecalhos.emplace_back("Content-Type", "application/json; charset=utf-8");
    p.corpo = c.corpo;
    const auto r = cliente.enviar(p);
    EXPECT_EQ(r.status, 200) << r.corpo;
    EXPECT_TRUE(json::parse(r.corpo).is_object());
    EXPECT_EQ(valor(r, "content-type"), "application/json; charset=utf-8");
    // Without a redirect the final address is the one asked for, query included.
    EXPECT_EQ(r.url_final, p.url);

    const auto log = nuvem.pedidos();
    ASSERT_FALSE(log.empty());
    // Requests go out one after another, so the newest entry belongs to this row.
    const auto& visto = log.back();
    EXPECT_EQ(visto["metodo"], c.metodo);
    EXPECT_EQ(visto["caminho"], c.caminho);
    EXPECT_EQ(visto["corpo"], c.corpo.value_or(""));
    EXPECT_EQ(NuvemFalsa::cabecalho(visto, "authorization"), "Bearer " + token);
    EXPECT_EQ(NuvemFalsa::cabecalho(visto, "accept"), "application/json");
    EXPECT_EQ(NuvemFalsa::cabecalho(visto, "user-agent"), "KDX-Korva/teste");
    EXPECT_EQ(NuvemFalsa::cabecalho(visto, "x-installation-id"), "KDX-TESTE-0001");
    EXPECT_EQ(NuvemFalsa::cabecalho(visto, "content-type"),
              c.corpo ? "application/json; charset=utf-8" : "");
    // Expect: 100-continue would hold the body back until the server agrees to take it, so the
    // header must not be sent.
    EXPECT_EQ(NuvemFalsa::cabecalho(visto, "expect"), "");
  }
  // One row posts an event and one puts live data, so a size of 1 in each list also shows that
  // neither was delivered twice.
  ASSERT_EQ(nuvem.eventos().size(), 1u);
  EXPECT_EQ(nuvem.eventos()[0]["payload"]["obra"], "Edifício Ação");
  ASSERT_EQ(nuvem.ao_vivo().size(), 1u);
  EXPECT_EQ(nuvem.ao_vivo()[0]["lab_id"], "lab-1");
}

// A status outside 2xx is an answer for the caller to read, not a failure of the transport.
TEST_F(ClienteHttp, StatusDeErroERecusaChegamComoResposta) {
  struct Caso {
    const char* comportamento;
    long status;
    const char* trecho;
  };
  // The last row is a 200 whose JSON says ok is false: the transport does not interpret the body,
  // so that refusal is returned like an ordinary success.
  for (const Caso& c : {Caso{"401", 401, "Sessão expirada."}, Caso{"500_texto", 500, "<html>"},
                        Caso{"ok_false", 200, "\"ok\": false"}}) {
    SCOPED_TRACE(c.comportamento);
    nuvem.definir_modo({{"rota", "/api/v1/events"}, {"comportamento", c.comportamento}});
    auto p = pedido(nuvem.url_base() + "/api/v1/events", "POST");
    p.corpo = R"({"event_id":"x"})";
    const auto r = cliente.enviar(p);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.corpo.find(c.trecho), std::string::npos) << r.corpo;
  }
}

// Each hostile answer ends in its own failure, with a Portuguese cause that carries neither the
// address's query nor a header's value; the same thread's next request then works.
TEST_F(ClienteHttp, ServidorHostilTerminaNaFalhaCertaSemVazarCredenciais) {
  NuvemFalsa outra;  // another host and port: a redirect target that must see nothing
  // Speaks plain HTTP, so a downgrade that was followed would show up in its log.
  NuvemFalsa simples(NuvemFalsa::Certificado::SemTls);
  ASSERT_TRUE(outra.ok());
  ASSERT_TRUE(simples.ok());
  const std::string destino = (outra.url_base("localhost") + "/api/v1/session").toStdString();
  const std::string destino_http = (simples.url_base() + "/api/v1/session").toStdString();

  struct Caso {
    const char* nome;
    json modo;
    // Shortened in the two rows that must run out of time; the others keep the default so that a
    // deadline does not end them first.
    long prazo_total_ms;
    // When off, the redirect status itself is the failure. When on, the target is judged, and an
    // http one is still refused.
    bool seguir;
    FalhaHttp falha;
    // Fragment expected in the message. It also pins the number format: 1500 ms must read as "1,5
    // s", with a decimal comma.
    const char* trecho;
  };
  // The oversized row sends 8 x 1,048,576 + 1 = 8,388,609 bytes, one more than allowed. The
  // dripping row keeps the connection active, so it is the total deadline of 1500 ms that has to
  // end it.
  const std::vector<Caso> casos = {
      {"307 para outro servidor",
       {{"comportamento", "redirecionar"}, {"status", 307}, {"url", destino}},
       http::PRAZO_TOTAL_MS,
       false,
       FalhaHttp::Redirecionamento,
       "HTTP 307"},
      {"308 para outro servidor",
       {{"comportamento", "redirecionar"}, {"status", 308}, {"url", destino}},
       http::PRAZO_TOTAL_MS,
       false,
       FalhaHttp::Redirecionamento,
       "HTTP 308"},
      {"302 de https para http",
       {{"comportamento", "redirecionar"}, {"status", 302}, {"url", destino_http}},
       http::PRAZO_TOTAL_MS,
       false,
       FalhaHttp::Redirecionamento,
       "não é seguido"},
      {"302 de https para http, mesmo seguindo",
       {{"comportamento", "redirecionar"}, {"status", 302}, {"url", destino_http}},
       http::PRAZO_TOTAL_MS,
       true,
       FalhaHttp::Redirecionamento,
       "não usa HTTPS"},
      {"8 MiB + 1 em blocos",
       {{"comportamento", "grande"}, {"bytes", 8 * MIB + 1}},
       http::PRAZO_TOTAL_MS,
       false,
       FalhaHttp::Tamanho,
       "8 MiB"},
      {"um byte por segundo",
       {{"comportamento", "gotejar"}},
       1500,
       false,
       FalhaHttp::Prazo,
       "1,5 s"},
      {"conexão cortada no meio do corpo",
       {{"comportamento", "cortar"}},
       http::PRAZO_TOTAL_MS,
       false,
       FalhaHttp::Conexao,
       "a conexão caiu antes do fim da resposta"},
      {"servidor mudo", {{"comportamento", "silencio"}}, 1200, false, FalhaHttp::Prazo, "1,2 s"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    json modo = c.modo;
    // The route is the path alone; the request below adds a query to it and must still meet the
    // mode.
    modo["rota"] = "/api/v1/session";
    nuvem.definir_modo(modo);
    auto p = pedido(nuvem.url_base() + "/api/v1/session?chave=" + QString::fromStdString(SEGREDO),
                    "POST");
    p.cabecalhos.emplace_back("Authorization", "Bearer " + SEGREDO);
    p.corpo = R"({"email":"operador@laboratorio.test","password":")" + SEGREDO + "\"}";
    p.prazo_total_ms = c.prazo_total_ms;
    p.seguir_redirecionamentos = c.seguir;
    // An answer that comes back is the failure here. ADD_FAILURE records it without leaving the
    // loop, so the remaining rows still run.
    try {
      const auto r = cliente.enviar(p);
      ADD_FAILURE() << "sem falha: HTTP " << r.status;
    } catch (const ErroHttp& e) {
      EXPECT_EQ(e.tipo(), c.falha) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.trecho), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find(SEGREDO), std::string::npos) << e.what();
    }
    // Both peers live through the whole loop, so a stray request is caught in whichever row it
    // happens. The streamed text is evaluated just when the check fails, that is when the log has
    // an entry, so front() is valid there.
    EXPECT_TRUE(outra.pedidos().empty()) << outra.pedidos().front().dump();
    EXPECT_TRUE(simples.pedidos().empty()) << simples.pedidos().front().dump();

    nuvem.limpar_modo();
    // No token is sent, so 401 is the peer's normal answer and proves a complete exchange after
    // the failure.
    EXPECT_EQ(cliente.enviar(pedido(nuvem.url_base() + "/api/v1/samples")).status, 401);
  }
}

// The allowed side of the limit: 8,388,608 bytes are returned whole.
TEST_F(ClienteHttp, RespostaDeExatamenteOitoMiBPassa) {
  nuvem.definir_modo({{"rota", "*"}, {"comportamento", "grande"}, {"bytes", 8 * MIB}});
  const auto r = cliente.enviar(pedido(nuvem.url_base() + "/api/v1/samples"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.corpo.size(), 8 * MIB);
  // The quotes at both ends show that the first and last bytes are the right ones, which the size
  // alone would not.
  EXPECT_EQ(r.corpo.front(), '"');
  EXPECT_EQ(r.corpo.back(), '"');
}

// A streamed answer reaches the sink piece by piece and is never kept; the same cap counts the
// bytes as they come, the sink can stop it, and a silent peer is given up after its limit.
TEST_F(ClienteHttp, RespostaEmFluxoVaiAoDestinoComOMesmoLimite) {
  // Builds a request whose sink adds up byte counts and stores nothing. Returning true means go
  // on: with parar_em at 0 it does not stop, otherwise it asks to stop at the first piece that
  // brings the total to parar_em or more. The counter is held by reference and must outlive the
  // request.
  auto em_fluxo = [&](std::size_t& recebidos, std::size_t parar_em = 0) {
    auto p = pedido(nuvem.url_base() + "/api/v1/samples");
    p.receber = [&recebidos, parar_em](const char*, std::size_t n) {
      recebidos += n;
      return parar_em == 0 || recebidos < parar_em;
    };
    return p;
  };
  nuvem.definir_modo({{"rota", "*"}, {"comportamento", "grande"}, {"bytes", 20 * MIB}});
  std::size_t recebidos = 0;
  auto p = em_fluxo(recebidos);
  // Set to the exact size of the answer, 20,971,520 bytes, so this case sits on the allowed edge
  // of a cap larger than the usual one.
  p.max_resposta = 20 * MIB;
  const auto r = cliente.enviar(p);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.corpo.empty());
  EXPECT_EQ(recebidos, 20 * MIB);

  struct Caso {
    const char* nome;
    std::size_t max_resposta, parar_em;
    FalhaHttp falha;
  };
  // The first row allows 20,971,519 bytes while the peer still sends one more. The second has room
  // for everything and is ended by its own sink at 3 MiB, which is reported as a cancellation.
  for (const Caso& c : {Caso{"um byte além do limite", 20 * MIB - 1, 0, FalhaHttp::Tamanho},
                        Caso{"o destino para", 20 * MIB, 3 * MIB, FalhaHttp::Cancelado}}) {
    SCOPED_TRACE(c.nome);
    // The counter is shared with the earlier requests, so it has to start again from zero.
    recebidos = 0;
    auto q = em_fluxo(recebidos, c.parar_em);
    q.max_resposta = c.max_resposta;
    try {
      cliente.enviar(q);
      ADD_FAILURE() << "sem falha";
    } catch (const ErroHttp& e) {
      EXPECT_EQ(e.tipo(), c.falha) << e.what();
    }
    // Even when the answer goes over the cap, the sink is not handed more than the cap, so a
    // caller writing to disk can rely on it.
    EXPECT_LE(recebidos, c.max_resposta);
  }

  // The body of an answer that is no success is kept for the caller, not streamed.
  nuvem.limpar_modo();
  recebidos = 0;
  const auto negado = cliente.enviar(em_fluxo(recebidos));
  EXPECT_EQ(negado.status, 401);
  EXPECT_NE(negado.corpo.find("Sessão inválida."), std::string::npos);
  EXPECT_EQ(recebidos, 0u);

  nuvem.definir_modo({{"rota", "*"}, {"comportamento", "silencio"}, {"segundos", 30}});
  auto mudo = em_fluxo(recebidos);
  // One second of silence comes long before the peer's 30 s or the 60 s total, so this limit must
  // be the one that ends the request. The exact message tells it from the total deadline, which is
  // also reported as Prazo.
  mudo.prazo_silencio_ms = 1000;
  mudo.prazo_total_ms = 60000;
  try {
    cliente.enviar(mudo);
    ADD_FAILURE() << "sem falha";
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.tipo(), FalhaHttp::Prazo);
    EXPECT_STREQ(e.what(), "o servidor ficou 1 s sem enviar dados");
  }
}

// Only the test CA (through KDX_KORVA_CA_FILE) makes the peer trusted, and only when its
// certificate names the host asked for.
TEST_F(ClienteHttp, CertificadosQueNaoServemSaoRecusadosAntesDeQualquerPedido) {
  NuvemFalsa outro_host(NuvemFalsa::Certificado::OutroHost);
  NuvemFalsa autoassinado(NuvemFalsa::Certificado::AutoAssinado);
  ASSERT_TRUE(outro_host.ok());
  ASSERT_TRUE(autoassinado.ok());
  // A connection made while the CA was trusted is not reused once it no longer is.
  ASSERT_EQ(cliente.enviar(pedido(nuvem.url_base() + "/api/v1/samples")).status, 401);
  // Taken after the warm-up request, so the trusted peer must still show this number at the end,
  // while the other two must show none.
  const auto antes = nuvem.pedidos().size();
  struct Caso {
    const char* nome;
    NuvemFalsa* peer;
    QString ca;  // KDX_KORVA_CA_FILE for the case
    const char* trecho;
  };
  // In the third row the peer is the fixture's own and just the CA setting changes, so the refusal
  // there is about trust and not about the host name.
  const std::vector<Caso> casos = {
      {"certificado para outro nome", &outro_host, teste::certificados_teste().ca,
       "não corresponde ao endereço"},
      {"certificado autoassinado", &autoassinado, teste::certificados_teste().ca,
       "não é confiável"},
      {"CA de teste não indicada", &nuvem, QString(), "não é confiável"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::VariavelAmbiente var(http::VARIAVEL_CA, c.ca);
    try {
      cliente.enviar(pedido(c.peer->url_base() + "/api/v1/samples"));
      ADD_FAILURE() << "sem falha";
    } catch (const ErroHttp& e) {
      EXPECT_EQ(e.tipo(), FalhaHttp::Tls) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.trecho), std::string::npos) << e.what();
    }
    // The TLS handshake comes before the request, so a refused certificate leaves nothing new in
    // the peer's log.
    EXPECT_EQ(c.peer->pedidos().size(), c.peer == &nuvem ? antes : 0u);
  }
  {
    // A CA path that does not exist must end in a Tls failure that names the variable; quietly
    // using other roots would hide the wrong setting.
    teste::VariavelAmbiente var(http::VARIAVEL_CA, nuvem.pasta_estado() + "/nao-existe.pem");
    try {
      cliente.enviar(pedido(nuvem.url_base() + "/api/v1/samples"));
      ADD_FAILURE() << "sem falha";
    } catch (const ErroHttp& e) {
      EXPECT_EQ(e.tipo(), FalhaHttp::Tls) << e.what();
      EXPECT_NE(std::string(e.what()).find("KDX_KORVA_CA_FILE"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(nuvem.pedidos().size(), antes);
}

TEST_F(ClienteHttp, EnderecoQueNaoEHttpsFalhaSemConexao) {
  NuvemFalsa simples(NuvemFalsa::Certificado::SemTls);
  ASSERT_TRUE(simples.ok());
  const QString porta = QString::number(simples.porta());
  // The plain http row points at a peer that is listening, so an attempted connection could
  // succeed and be logged. The others cover foreign schemes, a missing scheme, an empty host, an
  // empty string and a space inside the host.
  const QStringList urls = {simples.url_base() + "/api/v1/samples",
                            "ftp://127.0.0.1:" + porta + "/x",
                            "127.0.0.1:" + porta + "/api/v1/samples",
                            "https:///api/v1/samples",
                            "",
                            "file:///etc/passwd",
                            "https://exa mple.com/"};
  for (const QString& url : urls) {
    SCOPED_TRACE(url.toStdString());
    try {
      cliente.enviar(pedido(url));
      ADD_FAILURE() << "sem falha";
    } catch (const ErroHttp& e) {
      EXPECT_EQ(e.tipo(), FalhaHttp::Endereco) << e.what();
    }
  }
  EXPECT_TRUE(simples.pedidos().empty());
  // The scheme is compared without regard to case.
  EXPECT_EQ(
      cliente
          .enviar(pedido("HTTPS://127.0.0.1:" + QString::number(nuvem.porta()) + "/api/v1/samples"))
          .status,
      401);
}

// Gets a well-formed address with nobody behind it by starting a peer, noting its URL while it is
// up, and then stopping it.
TEST_F(ClienteHttp, PortaFechadaEConexaoRecusada) {
  NuvemFalsa efemera;
  ASSERT_TRUE(efemera.ok());
  const QString url = efemera.url_base() + "/api/v1/samples";
  efemera.parar();
  try {
    cliente.enviar(pedido(url));
    ADD_FAILURE() << "sem falha";
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.tipo(), FalhaHttp::Conexao) << e.what();
    EXPECT_NE(std::string(e.what()).find("conexão recusada"), std::string::npos) << e.what();
  }
}

TEST_F(ClienteHttp, CancelarDeOutraThreadEncerraPedidoLento) {
  // The 20 s delay leaves ample room for the flag, raised after 300 ms, to arrive while the
  // request is under way.
  nuvem.definir_modo({{"rota", "*"}, {"comportamento", "lento"}, {"segundos", 20}});
  std::atomic<bool> cancelar{false};
  auto p = pedido(nuvem.url_base() + "/api/v1/samples");
  // The request holds a pointer, so the flag must outlive the send; it is atomic because one
  // thread writes it while another reads it.
  p.cancelar = &cancelar;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancelar = true;
  });
  try {
    cliente.enviar(p);
    ADD_FAILURE() << "sem falha";
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.tipo(), FalhaHttp::Cancelado) << e.what();
  }
  // Placed after the catch so that the expected failure also reaches it: destroying a thread that
  // is still joinable ends the process.
  t.join();
  ASSERT_EQ(nuvem.pedidos().size(), 1u);  // it had been sent, and was then given up

  // Raised before the request: nothing is sent.
  try {
    // The flag is still true from the first part, and p is reused unchanged.
    cliente.enviar(p);
    ADD_FAILURE() << "sem falha";
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.tipo(), FalhaHttp::Cancelado) << e.what();
  }
  EXPECT_EQ(nuvem.pedidos().size(), 1u);
}

// A download may follow a redirect to another https host, but the credential stays behind.
TEST_F(ClienteHttp, RedirecionamentoSeguidoNaoLevaAutorizacaoAOutroServidor) {
  NuvemFalsa outra;
  ASSERT_TRUE(outra.ok());
  const QString destino = outra.url_base("localhost") + "/api/v1/samples?limit=1";
  for (int status : {302, 307}) {
    SCOPED_TRACE(status);
    nuvem.definir_modo({{"rota", "/download"},
                        {"comportamento", "redirecionar"},
                        {"status", status},
                        {"url", destino.toStdString()}});
    auto p = pedido(nuvem.url_base() + "/download");
    p.cabecalhos.emplace_back("Authorization", "Bearer " + SEGREDO);
    p.seguir_redirecionamentos = true;
    const auto r = cliente.enviar(p);
    EXPECT_EQ(r.status, 401);  // the other host got no token
    // After a followed redirect this is the address that answered, not the one asked for.
    EXPECT_EQ(r.url_final, destino.toStdString());
    const auto log = outra.pedidos();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["caminho"], "/api/v1/samples?limit=1");
    EXPECT_EQ(NuvemFalsa::cabecalho(log.back(), "authorization"), "");
    // The first host did receive the credential, so its absence at the second comes from the hop
    // and not from a request that lacked it.
    EXPECT_EQ(NuvemFalsa::cabecalho(nuvem.pedidos().back(), "authorization"), "Bearer " + SEGREDO);
  }
  // Too many hops end as a redirect failure, not a loop.
  nuvem.definir_modo({{"rota", "/download"},
                      {"comportamento", "redirecionar"},
                      {"status", 302},
                      {"url", (nuvem.url_base() + "/download").toStdString()}});
  auto p = pedido(nuvem.url_base() + "/download");
  p.seguir_redirecionamentos = true;
  // The route now redirects to itself, so 3 hops are soon used up and the failure is reported as a
  // redirect one, not as a deadline.
  p.max_redirecionamentos = 3;
  try {
    cliente.enviar(p);
    ADD_FAILURE() << "sem falha";
  } catch (const ErroHttp& e) {
    EXPECT_EQ(e.tipo(), FalhaHttp::Redirecionamento) << e.what();
  }
}

// One shared transport used by several workers at once.
TEST_F(ClienteHttp, TransportePadraoAtendeVariasThreadsAoMesmoTempo) {
  const std::string token = entrar();
  constexpr int THREADS = 4, PEDIDOS = 10;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i)
    threads.emplace_back([&, i] {
      for (int j = 0; j < PEDIDOS; ++j) {
        auto p = pedido(nuvem.url_base() + "/api/v1/events", "POST");
        p.cabecalhos.emplace_back("Authorization", "Bearer " + token);
        // Ids run from ev-0-0 to ev-3-9, so no two requests carry the same event.
        p.corpo = json{{"event_id", "ev-" + std::to_string(i) + "-" + std::to_string(j)}}.dump();
        // An exception leaving a thread's function would end the process, so a failed request is
        // swallowed here and shows up as a shortfall in ok.
        try {
          if (http::transporte_padrao().enviar(p).status == 200) ++ok;
        } catch (const ErroHttp&) {
        }
      }
    });
  for (auto& t : threads) t.join();
  // Counted from both ends: 4 x 10 = 40 answers here and 40 events at the peer, so a lost or
  // doubled request fails one of the checks.
  EXPECT_EQ(ok, THREADS * PEDIDOS);
  EXPECT_EQ(nuvem.eventos().size(), static_cast<std::size_t>(THREADS * PEDIDOS));
}

}  // namespace
}  // namespace korva
