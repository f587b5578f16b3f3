// Support tickets on real files, posted over real HTTPS to the independent fake peer
// (tests/peers/nuvem_falsa.py with its support route): what a ticket holds, what is sent, what
// survives a failure, and how the queue keeps a ticket from being posted twice.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "cloud/cliente_http.h"
#include "cloud/cofre_segredos.h"
#include "service/fila_suporte.h"
#include "service/suporte.h"
#include "support/nuvem_falsa.h"

namespace korva::suporte {
namespace {

using json = Json;
using Peer = nlohmann::json;
using teste::NuvemFalsa;

// Protects by prefixing; can be told it cannot protect.
class CofreFalso final : public CofreSegredos {
 public:
  bool pode = true;
  std::optional<std::string> proteger(const std::string& s) override {
    if (!pode) return std::nullopt;
    return "falso:" + QByteArray::fromStdString(s).toHex().toStdString();
  }
  std::optional<std::string> ler(const std::string& f) override {
    if (f.rfind("falso:", 0) != 0) return std::nullopt;
    return QByteArray::fromHex(QByteArray::fromStdString(f.substr(6))).toStdString();
  }
  void apagar(const std::string&) override {}
};

void escrever(const QString& caminho, const QByteArray& dados) {
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(dados);
}

QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<Peer> linhas(const QString& caminho) {
  std::vector<Peer> r;
  for (const QByteArray& l : ler(caminho).split('\n'))
    if (!l.trimmed().isEmpty()) r.push_back(Peer::parse(l.toStdString()));
  return r;
}

// A port nobody listens on.
int porta_fechada() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost);
  return s.serverPort();
}

class Suporte : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dados.isValid()); }

  QString pasta() const { return dados.path(); }
  QString foto(const QString& nome, qint64 bytes = 1000) {
    const QString c = fontes.filePath(nome);
    QByteArray b(bytes, '\0');
    for (qint64 i = 0; i < bytes; ++i) b[i] = static_cast<char>(i * 31 + 7);
    escrever(c, b);
    return c;
  }
  void configurar(const json& config) {
    escrever(servico.caminho_config(), QByteArray::fromStdString(config.dump(2)));
  }
  DadosRelato dados_relato(const QStringList& fotos = {}) {
    DadosRelato d;
    d.problema = "  A prensa não zera a carga depois do ensaio.  ";
    d.categoria = "Prensa / equipamento";
    d.prioridade = "Alta";
    d.versao_app = "1.2.3";
    d.perfil_empresa = {{"nome_fantasia", " Laboratório Ação "}, {"cnpj", "11.222.333/0001-81"}};
    d.perfil_equipamento = {{"modelo", "TRV 100t"}, {"numero_serie", "S-42"}};
    d.equipamento_online = true;
    d.dispositivo_comunicacao = "N1500LC";
    d.fotos = fotos;
    return d;
  }
  json ticket_arquivo(const json& resultado) {
    return json::parse(ler(QString::fromStdString(resultado["caminho_local"])).toStdString());
  }

  QTemporaryDir dados, fontes;
  CofreFalso cofre;
  ServicoSuporte servico{dados.path(), http::transporte_padrao(), cofre};
};

// --- photos and the record ------------------------------------------------------------------

TEST_F(Suporte, FotosRecusadasComAMensagemDoOperador) {
  struct Caso {
    const char* nome;
    QStringList fotos;
    std::string mensagem;  // empty: accepted
  };
  const QString a = foto("a.jpg"), b = foto("b.png"), c = foto("c.webp"), d = foto("d.jpeg");
  const std::vector<Caso> casos = {
      {"quatro fotos", {a, b, c, d}, "É possível anexar no máximo 3 fotos por chamado."},
      {"brancos não contam", {a, " ", b, "", c}, ""},
      {"um byte a mais",
       {foto("grande.jpg", MAX_BYTES_POR_ANEXO + 1)},
       "Cada foto pode ter no máximo 4 MB."},
      {"exatamente 4 MiB", {foto("limite.jpg", MAX_BYTES_POR_ANEXO)}, ""},
      {"extensão em maiúsculas", {foto("TELA.PNG")}, ""},
      {"GIF", {foto("anim.gif")}, "Os anexos devem ser imagens PNG, JPG, JPEG ou WEBP."},
      {"sem extensão", {foto("foto")}, "Os anexos devem ser imagens PNG, JPG, JPEG ou WEBP."},
      {"inexistente",
       {fontes.filePath("sumiu.jpg")},
       ("Anexo não encontrado: " + fontes.filePath("sumiu.jpg")).toStdString()},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::string erro;
    try {
      validar_anexos(caso.fotos);
    } catch (const ErroSuporte& e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, caso.mensagem);
  }
  const auto v = validar_anexos({foto("TELA.PNG")});
  EXPECT_EQ(v[0].mime_type, "image/png");
  EXPECT_EQ(mime_do_nome("x.desconhecida"), "application/octet-stream");
}

TEST_F(Suporte, NomesSegurosDasFotos) {
  const std::vector<std::pair<QString, QString>> casos = {
      {"/tmp/relatório#1.png", "relatório_1.png"},
      {"/tmp/foto 1.jpg", "foto 1.jpg"},
      {"/tmp/a<b>|c.jpg", "a_b__c.jpg"},
      {"/tmp/  ", "anexo"},
  };
  for (const auto& [entrada, esperado] : casos)
    EXPECT_EQ(nome_seguro(entrada), esperado) << qPrintable(entrada);
}

TEST_F(Suporte, DescricaoCurtaOuLongaDemaisERecusada) {
  DadosRelato d = dados_relato();
  d.problema = "  123456789  ";
  try {
    servico.criar_relato(d);
    FAIL() << "aceitou 9 caracteres";
  } catch (const ErroSuporte& e) {
    EXPECT_STREQ(e.what(), "Descreva o problema com um pouco mais de detalhes.");
  }
  d.problema = " 1234567890 ";
  EXPECT_EQ(servico.criar_relato(d)["problema"], "1234567890");
  // The longest description still makes a file the listing reads back.
  configurar({{"endpoint_api",
               QStringLiteral("https://127.0.0.1:%1/x").arg(porta_fechada()).toStdString()}});
  d.problema = QString(MAX_CARACTERES_PROBLEMA, QChar(u'ç'));
  servico.enviar_relato(servico.criar_relato(d));
  EXPECT_EQ(servico.listar_relatos().resumos.size(), 1u);
  EXPECT_TRUE(servico.listar_relatos().danificados.empty());
  d.problema += u'ç';
  EXPECT_THROW(servico.criar_relato(d), ErroSuporte);
}

TEST_F(Suporte, RelatoCompletoComFotosCopiadasESemArquivoAinda) {
  QDir().mkpath(fontes.filePath("x"));
  QDir().mkpath(fontes.filePath("y"));
  const QStringList fotos = {foto("x/foto 1.jpg"), foto("y/foto 1.jpg"), foto("relatório#1.png")};
  const json r = servico.criar_relato(dados_relato(fotos));

  std::vector<std::string> chaves;
  for (const auto& [k, v] : r.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"id_relato", "criado_em", "categoria", "prioridade",
                                              "problema", "empresa", "equipamento", "software",
                                              "diagnostico", "anexos", "envio"}));
  const QString id = QString::fromStdString(r["id_relato"]);
  EXPECT_TRUE(QRegularExpression("^SUP-\\d{8}-\\d{6}-[0-9A-F]{5}$").match(id).hasMatch())
      << qPrintable(id);
  EXPECT_EQ(r["problema"], "A prensa não zera a carga depois do ensaio.");
  EXPECT_EQ(r["empresa"]["nome_fantasia"], "Laboratório Ação");
  EXPECT_EQ(r["empresa"]["razao_social"], "");
  EXPECT_EQ(r["equipamento"]["numero_serie"], "S-42");
  EXPECT_EQ(r["software"]["equipamento_online"], true);
  EXPECT_EQ(r["envio"]["status"], "pendente");
  EXPECT_EQ(r["envio"]["tentativas"], 0);

  ASSERT_EQ(r["anexos"].size(), 3u);
  EXPECT_EQ(r["anexos"][0]["nome"], "foto 1.jpg");
  EXPECT_EQ(r["anexos"][1]["nome"], "foto 1_2.jpg");
  EXPECT_EQ(r["anexos"][2]["nome"], "relatório_1.png");
  for (const auto& a : r["anexos"]) {
    const QFileInfo copia(QString::fromStdString(a["caminho_local"]));
    EXPECT_TRUE(copia.isFile());
    EXPECT_EQ(copia.absolutePath(), servico.pasta_anexos() + "/" + id);
    EXPECT_EQ(a["tamanho_bytes"], 1000);
  }
  EXPECT_EQ(QFileInfo(servico.pasta_anexos() + "/" + id + "/foto 1.jpg").lastModified(),
            QFileInfo(fotos[0]).lastModified());
  EXPECT_TRUE(servico.listar_relatos().resumos.empty());  // not queued until it is sent
}

// --- settings ----------------------------------------------------------------------------------

TEST_F(Suporte, ConfiguracaoCompletaOsVaziosERegrava) {
  configurar({{"endpoint_api", ""}, {"email_destino", " "}, {"extra", 7}, {"timeout_s", 3}});
  const ConfigSuporte c = servico.carregar_configuracao();
  EXPECT_EQ(c.config["endpoint_api"], ENDPOINT_OFICIAL);
  EXPECT_EQ(c.config["extra"], 7);
  const json arquivo = json::parse(ler(servico.caminho_config()).toStdString());
  EXPECT_EQ(arquivo["endpoint_api"], ENDPOINT_OFICIAL);
  EXPECT_EQ(arquivo["email_destino"], EMAIL_PADRAO);
  EXPECT_EQ(arquivo["timeout_s"], 3);
}

TEST_F(Suporte, TokenEmClaroDeArquivoAntigoEProtegidoEMigrado) {
  configurar({{"endpoint_api", "https://suporte.test/x"}, {"token_api", "tok-antigo"}});
  const ConfigSuporte c = servico.carregar_configuracao();
  EXPECT_EQ(c.token, "tok-antigo");
  const QByteArray arquivo = ler(servico.caminho_config());
  EXPECT_FALSE(arquivo.contains("tok-antigo")) << arquivo.toStdString();
  EXPECT_FALSE(arquivo.contains("\"token_api\""));
  EXPECT_EQ(json::parse(arquivo.toStdString())["token_api_protegido"],
            *cofre.proteger("tok-antigo"));
  EXPECT_EQ(QFileInfo(servico.caminho_config()).permissions() & 0x0077, 0);
  // The next start reads the protected form.
  EXPECT_EQ(servico.carregar_configuracao().token, "tok-antigo");
}

TEST_F(Suporte, SemComoProtegerNadaFicaEmClaroEOOperadorESabe) {
  cofre.pode = false;
  configurar({{"token_api", "tok-antigo"}});
  const ConfigSuporte c = servico.carregar_configuracao();
  EXPECT_FALSE(c.aviso.isEmpty());
  EXPECT_FALSE(ler(servico.caminho_config()).contains("tok-antigo"));
  EXPECT_EQ(servico.tomar_aviso(), c.aviso);
  EXPECT_TRUE(servico.tomar_aviso().isEmpty());  // told once
  // The posts of this session still carry it; nothing is on disk.
  EXPECT_EQ(servico.carregar_configuracao().token, "tok-antigo");
  ServicoSuporte outra_sessao(pasta(), http::transporte_padrao(), cofre);
  EXPECT_TRUE(outra_sessao.carregar_configuracao().token.empty());
}

TEST_F(Suporte, ArquivoDeConfiguracaoIlegivelNaoESobrescrito) {
  escrever(servico.caminho_config(), "{\"endpoint_api\": \"https://");
  const ConfigSuporte c = servico.carregar_configuracao();
  ASSERT_TRUE(c.ilegivel);
  EXPECT_EQ(c.config["endpoint_api"], ENDPOINT_OFICIAL);
  EXPECT_EQ(ler(servico.caminho_config()), "{\"endpoint_api\": \"https://");
}

// --- against the peer --------------------------------------------------------------------------

class SuporteRede : public Suporte {
 protected:
  void SetUp() override {
    Suporte::SetUp();
    ASSERT_TRUE(teste::certificados_teste().ok);
    ASSERT_TRUE(nuvem.ok());
    usar_endpoint(nuvem.url_base() + "/suporte/v1/chamados");
  }
  void usar_endpoint(const QString& url, int timeout_s = 12) {
    configurar({{"endpoint_api", url.toStdString()},
                {"token_api_protegido", *cofre.proteger(TOKEN)},
                {"timeout_s", timeout_s}});
  }
  std::vector<Peer> chamados() { return linhas(nuvem.pasta_estado() + "/chamados.jsonl"); }

  static inline const std::string TOKEN = "tok-suporte-secreto";
  teste::VariavelAmbiente ca{http::VARIAVEL_CA, teste::certificados_teste().ca};
  NuvemFalsa nuvem;
};

TEST_F(SuporteRede, SemConexaoFicaPendenteEDepoisDeReiniciarEEnviado) {
  usar_endpoint(QStringLiteral("https://127.0.0.1:%1/suporte/v1/chamados").arg(porta_fechada()));
  const json r = servico.enviar_relato(servico.criar_relato(dados_relato()));
  EXPECT_EQ(r["status"], "pendente");
  EXPECT_EQ(r["canal"], "fila_local");
  EXPECT_FALSE(r["erro_api"].get<std::string>().empty());
  json t = ticket_arquivo(r);
  EXPECT_EQ(t["envio"]["status"], "pendente");
  EXPECT_EQ(t["envio"]["tentativas"], 1);
  EXPECT_EQ(t["envio"]["detalhes"]["motivo"], MOTIVO_PRIMEIRO_ENVIO);
  EXPECT_EQ(t["envio"]["detalhes"]["ultimo_erro"], r["erro_api"]);

  // The program starts again: another service over the same folder, the peer now reachable.
  usar_endpoint(nuvem.url_base() + "/suporte/v1/chamados");
  ServicoSuporte depois(pasta(), http::transporte_padrao(), cofre);
  const std::vector<json> rs = depois.reenviar_pendentes();
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0]["status"], "enviado");
  EXPECT_EQ(rs[0]["id_relato"], t["id_relato"]);
  t = ticket_arquivo(r);
  EXPECT_EQ(t["envio"]["status"], "enviado");
  EXPECT_EQ(t["envio"]["tentativas"], 2);
  EXPECT_EQ(t["envio"]["detalhes"]["canal"], "api");
  EXPECT_EQ(t["envio"]["detalhes"]["http_status"], 200);
  EXPECT_EQ(t["envio"]["detalhes"]["protocolo"], "KDX-0001");
  ASSERT_EQ(chamados().size(), 1u);
  EXPECT_EQ(chamados()[0]["autorizacao"], "Bearer " + TOKEN);
  EXPECT_TRUE(depois.reenviar_pendentes().empty());  // sent for good
}

TEST_F(SuporteRede, TresFotosDe4MiBChegamInteirasEUmaApagadaFicaDeFora) {
  const QStringList fotos = {foto("a.jpg", MAX_BYTES_POR_ANEXO), foto("b.png", MAX_BYTES_POR_ANEXO),
                             foto("c.webp", MAX_BYTES_POR_ANEXO)};
  const json relato = servico.criar_relato(dados_relato(fotos));
  const json r = servico.enviar_relato(relato);
  ASSERT_EQ(r["status"], "enviado") << r.dump();
  EXPECT_EQ(r["protocolo"], "KDX-0001");
  EXPECT_EQ(r["email_id"], "email-1");
  ASSERT_EQ(chamados().size(), 1u);
  const Peer recebido = chamados()[0];
  ASSERT_EQ(recebido["attachments"].size(), 3u);
  for (const auto& a : recebido["attachments"]) EXPECT_EQ(a["bytes"], MAX_BYTES_POR_ANEXO);
  EXPECT_EQ(recebido["attachments"][1]["filename"], "b.png");
  // The body: no local path, no loader key.
  const json corpo = json::parse(nuvem.pedidos().back()["corpo"].get<std::string>());
  EXPECT_FALSE(corpo["anexos"][0].contains("caminho_local"));
  EXPECT_FALSE(corpo.contains("caminho"));
  EXPECT_EQ(nuvem.cabecalho(nuvem.pedidos().back(), "user-agent"), USER_AGENT);
  EXPECT_EQ(nuvem.cabecalho(nuvem.pedidos().back(), "content-type"),
            "application/json; charset=utf-8");

  QFile::remove(QString::fromStdString(relato["anexos"][1]["caminho_local"]));
  const json p = ServicoSuporte::payload_api(relato);
  EXPECT_EQ(p["anexos"].size(), 3u);
  ASSERT_EQ(p["attachments"].size(), 2u);
  EXPECT_EQ(p["attachments"][1]["filename"], "c.webp");
}

TEST_F(SuporteRede, RespostasHostisDeixamOChamadoPendente) {
  struct Caso {
    const char* nome;
    Peer regra;
    std::string status;
    std::string erro;  // expected ultimo_erro (empty: any, but not empty, when pending)
  };
  const std::string rota = "/suporte/v1/chamados";
  const std::vector<Caso> casos = {
      {"500",
       {{"comportamento", "500_texto"}},
       "pendente",
       "O servidor de suporte retornou HTTP 500."},
      {"401", {{"comportamento", "401"}}, "pendente", "O servidor de suporte retornou HTTP 401."},
      {"gotejando além do prazo",
       {{"comportamento", "gotejar"}, {"intervalo", 0.5}},
       "pendente",
       ""},
      {"64 KiB + 1", {{"comportamento", "grande"}, {"bytes", 64 * 1024 + 1}}, "pendente", ""},
      {"64 KiB", {{"comportamento", "grande"}, {"bytes", 64 * 1024}}, "enviado", ""},
      {"200 que não é JSON",
       {{"comportamento", "status"}, {"status", 200}, {"corpo", "ok!"}},
       "enviado",
       ""},
  };
  usar_endpoint(nuvem.url_base() + QString::fromStdString(rota), 2);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Peer regra = c.regra;
    regra["rota"] = rota;
    nuvem.definir_modo(regra);
    const auto inicio = std::chrono::steady_clock::now();
    const json r = servico.enviar_relato(servico.criar_relato(dados_relato()));
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
    EXPECT_EQ(r["status"], c.status) << r.dump();
    const json t = ticket_arquivo(r);
    EXPECT_EQ(t["envio"]["status"], c.status);
    if (c.status == "pendente") {
      const std::string erro = t["envio"]["detalhes"]["ultimo_erro"];
      if (!c.erro.empty()) {
        EXPECT_EQ(erro, c.erro);
      }
      EXPECT_FALSE(erro.empty());
    } else {
      EXPECT_FALSE(t["envio"]["detalhes"].contains("protocolo"));
    }
  }
}

TEST_F(SuporteRede, RedirecionamentoERecusadoEOTokenNaoVaiAOutroLugar) {
  const std::string outro = (nuvem.url_base("localhost") + "/suporte/v1/chamados").toStdString();
  nuvem.definir_modo({{"rota", "/suporte/v1/chamados"},
                      {"comportamento", "redirecionar"},
                      {"status", 307},
                      {"url", outro},
                      {"vezes", 1}});
  const json r = servico.enviar_relato(servico.criar_relato(dados_relato()));
  EXPECT_EQ(r["status"], "pendente");
  ASSERT_EQ(nuvem.pedidos().size(), 1u);  // nothing followed the redirect
  EXPECT_TRUE(chamados().empty());
}

TEST_F(SuporteRede, EnderecoSemHttpsNaoEContatado) {
  usar_endpoint(QStringLiteral("http://127.0.0.1:%1/suporte/v1/chamados").arg(nuvem.porta()));
  const json r = servico.enviar_relato(servico.criar_relato(dados_relato()));
  EXPECT_EQ(r["status"], "pendente");
  EXPECT_EQ(r["erro_api"], "O endereço do suporte precisa usar HTTPS.");
  EXPECT_EQ(ticket_arquivo(r)["envio"]["detalhes"]["ultimo_erro"],
            "O endereço do suporte precisa usar HTTPS.");
  EXPECT_TRUE(nuvem.pedidos().empty());
}

TEST_F(SuporteRede, EnvioEReenvioAoMesmoTempoPostamOChamadoUmaVez) {
  // The peer holds the first post a moment, so the resend pass is asked for while it runs.
  nuvem.definir_modo({{"rota", "/suporte/v1/chamados"},
                      {"comportamento", "lento"},
                      {"segundos", 1.0},
                      {"vezes", 1}});
  FilaSuporte fila(servico);
  std::mutex m;
  std::condition_variable cv;
  int prontos = 0;
  json enviado;
  std::vector<json> reenviados;
  ASSERT_TRUE(fila.enviar(servico.criar_relato(dados_relato()), [&](const json& r, const QString&) {
    std::lock_guard<std::mutex> l(m);
    enviado = r;
    ++prontos;
    cv.notify_all();
  }));
  // The ticket file is written before the post: the pass would find it pending.
  const auto ate = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (servico.listar_relatos().resumos.empty() && std::chrono::steady_clock::now() < ate)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(servico.listar_relatos().resumos.size(), 1u);
  ASSERT_TRUE(fila.reenviar_pendentes(20, [&](const std::vector<json>& rs) {
    std::lock_guard<std::mutex> l(m);
    reenviados = rs;
    ++prontos;
    cv.notify_all();
  }));
  EXPECT_FALSE(fila.reenviar_pendentes(20, {}));  // one pass at a time
  std::unique_lock<std::mutex> l(m);
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return prontos == 2; }));
  EXPECT_EQ(enviado["status"], "enviado");
  ASSERT_EQ(chamados().size(), 1u);
  EXPECT_EQ(ticket_arquivo(enviado)["envio"]["tentativas"], 1);
  for (const json& r : reenviados) EXPECT_TRUE(r.value("ja_enviado", false)) << r.dump();
}

TEST_F(SuporteRede, ArquivoDeChamadoDanificadoEMostradoGuardadoENuncaPostado) {
  const json r = servico.enviar_relato(servico.criar_relato(dados_relato()));
  ASSERT_EQ(r["status"], "enviado");
  const QString rasgado = servico.pasta_relatos() + "/SUP-20260101-000000-ABCDE.json";
  const QByteArray metade = "{\"id_relato\": \"SUP-20260101-000000-ABCDE\", \"envio\": {\"sta";
  escrever(rasgado, metade);
  const ListaRelatos lista = servico.listar_relatos();
  EXPECT_EQ(lista.resumos.size(), 1u);
  ASSERT_EQ(lista.danificados.size(), 1u);
  EXPECT_EQ(lista.danificados[0].caminho, rasgado);
  EXPECT_FALSE(lista.danificados[0].causa.isEmpty());
  servico.reenviar_pendentes();
  EXPECT_EQ(chamados().size(), 1u);
  EXPECT_EQ(ler(rasgado), metade);
}

TEST_F(SuporteRede, QuemLeDuranteAsRegravacoesSempreVeUmChamadoInteiro) {
  nuvem.definir_modo({{"rota", "/suporte/v1/chamados"}, {"comportamento", "500_texto"}});
  DadosRelato d = dados_relato();
  d.problema = QString(20000, u'x');  // a file big enough to be caught half written
  const json r = servico.enviar_relato(servico.criar_relato(d));
  const QString caminho = QString::fromStdString(r["caminho_local"]);
  std::atomic<bool> fim{false};
  std::atomic<int> leituras{0}, rasgadas{0};
  std::thread leitor([&] {
    while (!fim) {
      const QByteArray b = ler(caminho);
      ++leituras;
      if (json::parse(b.toStdString(), nullptr, false).is_discarded()) ++rasgadas;
    }
  });
  for (int i = 0; i < 40; ++i) servico.reenviar_relato_arquivo(caminho);
  fim = true;
  leitor.join();
  EXPECT_GT(leituras.load(), 0);
  EXPECT_EQ(rasgadas.load(), 0);
  EXPECT_EQ(ticket_arquivo(r)["envio"]["tentativas"], 41);
  EXPECT_EQ(QDir(servico.pasta_relatos()).entryList(QDir::Files).size(), 1);  // no temp left
}

}  // namespace
}  // namespace korva::suporte
