// The updater against the fake update server (tests/peers/rotas_atualizacao.py): signed manifests,
// the streamed and checked download, the backup ZIP of a real data folder and the script.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

#include "base/caminhos.h"
#include "cloud/cliente_http.h"
#include "service/atualizador.h"
#include "support/chave_atualizacao_teste.h"
#include "support/nuvem_falsa.h"

namespace korva {
namespace {

namespace at = atualizador;
using nlohmann::ordered_json;
using teste::NuvemFalsa;

constexpr std::int64_t MIB = 1024 * 1024;

// The data folder is read once per process: one application folder for the whole program, each
// test empties it.
const QString& pasta_app() {
  static const QString p = [] {
    const QString raiz = QDir::temp().filePath(
        QStringLiteral("kdx_atualizador_%1").arg(QCoreApplication::applicationPid()));
    QDir(raiz).removeRecursively();
    QDir().mkpath(raiz + QStringLiteral("/dados"));
    qputenv("KDX_KORVA_DATA_DIR", (raiz + QStringLiteral("/dados")).toUtf8());
    return raiz;
  }();
  return p;
}

// The folder goes when the program ends, however the tests went.
class ApagarPastaApp : public ::testing::Environment {
 public:
  void TearDown() override { QDir(pasta_app()).removeRecursively(); }
};
const auto* const apagar_pasta_app = ::testing::AddGlobalTestEnvironment(new ApagarPastaApp);

QString mensagem_de(const std::function<void()>& f) {
  try {
    f();
  } catch (const at::AtualizacaoErro& e) {
    return e.mensagem();
  }
  return QStringLiteral("(nenhum erro)");
}

QByteArray bytes_instalador(std::int64_t n) {
  QByteArray b(static_cast<qsizetype>(n), '\0');
  for (qsizetype i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return b;
}

std::string sha256(const QByteArray& b) {
  return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toStdString();
}

void gravar(const QString& caminho, const QByteArray& dados) {
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  QSaveFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(dados);
  ASSERT_TRUE(f.commit());
}

QStringList arquivos(const QString& pasta) {
  return QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class Atualizador : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(teste::certificados_teste().ok);
    ASSERT_TRUE(nuvem.ok());
    QDir(pasta_app()).removeRecursively();
    QDir().mkpath(caminhos::PASTA_DADOS());
    ASSERT_EQ(at::pasta_aplicativo(), QFileInfo(pasta_app()).absoluteFilePath());
  }

  QString url_instalador(const QString& nome) const {
    return nuvem.url_base() + QStringLiteral("/updates/instaladores/") + nome;
  }
  QString url_manifesto() const { return nuvem.url_base() + QStringLiteral("/updates/stable"); }

  // A manifest of `versao` for the installer `bytes`, served under its file name.
  ordered_json manifesto(const QString& versao, const QByteArray& bytes) {
    const QString nome = QStringLiteral("KDX_Korva_Setup_%1.exe").arg(versao);
    gravar(QDir(nuvem.pasta_estado()).filePath(QStringLiteral("atualizacao/") + nome), bytes);
    return {{"product", "KDX Korva"},
            {"version", versao.toStdString()},
            {"installer_url", url_instalador(nome).toStdString()},
            {"sha256", sha256(bytes)},
            {"size_bytes", bytes.size()},
            {"notes", {"Correções no laudo", "Nova tela de suporte"}},
            {"mandatory", false},
            {"published_at", "2027-01-02T10:00:00Z"}};
  }
  void publicar(const std::string& texto) {
    gravar(QDir(nuvem.pasta_estado()).filePath(QStringLiteral("atualizacao/manifesto.json")),
           QByteArray::fromStdString(texto));
  }
  void publicar_assinado(const ordered_json& m) { publicar(teste::assinar_manifesto(m)); }
  at::ManifestoAtualizacao ler(const ordered_json& m) {
    return at::ler_manifesto_assinado(teste::assinar_manifesto(m), teste::chave_teste().publica());
  }
  std::vector<nlohmann::json> pedidos_de_instalador() const {
    std::vector<nlohmann::json> r;
    for (const auto& p : nuvem.pedidos())
      if (p["caminho"].get<std::string>().rfind("/updates/instaladores/", 0) == 0) r.push_back(p);
    return r;
  }

  teste::VariavelAmbiente ca{http::VARIAVEL_CA, teste::certificados_teste().ca};
  NuvemFalsa nuvem;
};

TEST(VersaoAtualizacao, ComparaTriplasDeNumerosInteiros) {
  struct Caso {
    const char *disponivel, *instalada;
    bool mais_nova;
  };
  for (const Caso& c : {Caso{"1.2.3", "1.2.3", false}, Caso{"1.2.10", "1.2.3", true},
                        Caso{"1.10.0", "1.9.9", true}, Caso{"1.2.2", "1.2.3", false},
                        Caso{"2.0.0", "1.99.99", true}, Caso{"01.2.4", "1.2.3", true}}) {
    SCOPED_TRACE(std::string(c.disponivel) + " > " + c.instalada);
    EXPECT_EQ(at::versao_mais_nova(c.disponivel, c.instalada), c.mais_nova);
  }
  for (const char* invalida :
       {"1.3", "", "1.2.3.4", "a.b.c", "1.2.-3", "1..3", " 1.2.3", "1.2.3b"}) {
    SCOPED_TRACE(invalida);
    const QString v = QString::fromUtf8(invalida);
    EXPECT_EQ(mensagem_de([&] { at::versao_mais_nova(v, "1.2.3"); }),
              QStringLiteral("Versão inválida: %1").arg(v.isEmpty() ? QStringLiteral("-") : v));
  }
}

TEST(EnderecoAtualizacao, VariavelDeAmbienteAparadaOuEnderecoEmbutido) {
  {
    teste::VariavelAmbiente url(at::VARIAVEL_URL, "  https://outro.exemplo/updates/stable \n");
    EXPECT_EQ(at::endpoint_atualizacoes(), "https://outro.exemplo/updates/stable");
  }
  teste::VariavelAmbiente sem(at::VARIAVEL_URL, QString());
  EXPECT_EQ(at::endpoint_atualizacoes(), QString::fromLatin1(at::URL_PADRAO));
  EXPECT_TRUE(at::endpoint_atualizacoes().startsWith("https://"));
  EXPECT_TRUE(at::endpoint_atualizacoes().endsWith("/updates/stable"));
}

TEST_F(Atualizador, ConsultaLevaVersaoECanalELeOManifestoAssinado) {
  ordered_json m = manifesto("1.3.0", bytes_instalador(1000));
  m.erase("product");  // no product key is accepted
  m["notes"] = ordered_json::array();
  for (int i = 1; i <= 10; ++i) m["notes"].push_back("  nota " + std::to_string(i) + " ");
  m["notes"].push_back("");
  publicar_assinado(m);

  const auto r = at::consultar_atualizacao("1.2.3", url_manifesto() + "?lab=7&vazio=");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->versao, "1.3.0");
  EXPECT_EQ(r->tamanho_bytes, 1000);
  EXPECT_EQ(r->sha256.toStdString(), sha256(bytes_instalador(1000)));
  ASSERT_EQ(r->notas.size(), 8);
  EXPECT_EQ(r->notas.front(), "nota 1");
  EXPECT_EQ(r->notas.back(), "nota 8");
  EXPECT_EQ(r->publicada_em, "2027-01-02T10:00:00Z");

  const auto p = nuvem.pedidos().back();
  EXPECT_EQ(p["caminho"], "/updates/stable?lab=7&vazio=&current=1.2.3&channel=stable");
  EXPECT_EQ(NuvemFalsa::cabecalho(p, "accept"), "application/json");
  EXPECT_EQ(NuvemFalsa::cabecalho(p, "user-agent"), "KDX-Korva/1.2.3");

  // The same or an older version: nothing to offer.
  for (const char* instalada : {"1.3.0", "1.10.0"}) {
    SCOPED_TRACE(instalada);
    EXPECT_FALSE(at::consultar_atualizacao(instalada, url_manifesto()).has_value());
  }
  EXPECT_TRUE(pedidos_de_instalador().empty());
}

TEST_F(Atualizador, ChavesEmPortuguesEOInglesVenceQuandoAsDuasExistem) {
  const ordered_json pt = {{"produto", "KDX Korva"},
                           {"versao", "2.0.1"},
                           {"instalador_url", "https://exemplo.test/setup.exe"},
                           {"sha256", std::string(64, 'A')},
                           {"tamanho_bytes", "42"},
                           {"notas", "  Uma nota só  "},
                           {"obrigatoria", "sim"}};
  const auto r = ler(pt);
  EXPECT_EQ(r.versao, "2.0.1");
  EXPECT_EQ(r.sha256, QString(64, u'a'));
  EXPECT_EQ(r.tamanho_bytes, 42);
  EXPECT_EQ(r.notas, QStringList{"Uma nota só"});
  EXPECT_TRUE(r.obrigatoria);

  ordered_json ambos = pt;
  ambos["version"] = "2.0.2";
  ambos["size_bytes"] = 43;
  EXPECT_EQ(ler(ambos).versao, "2.0.2");
  EXPECT_EQ(ler(ambos).tamanho_bytes, 43);
  ambos["version"] = "";  // empty: the Portuguese key counts
  EXPECT_EQ(ler(ambos).versao, "2.0.1");
}

// Each refusal by its message, in the order the fields are checked, before any download.
TEST_F(Atualizador, ManifestoRecusadoPelaMensagemDoCampo) {
  const ordered_json base = manifesto("1.3.0", bytes_instalador(10));
  struct Caso {
    const char* nome;
    std::function<void(ordered_json&)> mudar;
    QString mensagem;
  };
  const std::vector<Caso> casos = {
      {"outro produto", [](ordered_json& m) { m["product"] = "Outro Programa"; },
       "O manifesto recebido pertence a outro produto."},
      {"versão com duas partes", [](ordered_json& m) { m["version"] = "1.3"; },
       "Versão inválida: 1.3"},
      {"sem versão", [](ordered_json& m) { m.erase("version"); }, "Versão inválida: -"},
      {"instalador por http",
       [](ordered_json& m) { m["installer_url"] = "http://127.0.0.1/x.exe"; },
       "O endereço do instalador não usa HTTPS."},
      {"instalador sem servidor", [](ordered_json& m) { m["installer_url"] = "https:///x.exe"; },
       "O endereço do instalador não usa HTTPS."},
      {"resumo curto", [](ordered_json& m) { m["sha256"] = std::string(63, 'a'); },
       "O manifesto não contém um SHA-256 válido."},
      {"resumo com letra que não é hexadecimal",
       [](ordered_json& m) { m["sha256"] = std::string(63, 'a') + "g"; },
       "O manifesto não contém um SHA-256 válido."},
      {"tamanho em texto", [](ordered_json& m) { m["size_bytes"] = "dez"; },
       "O tamanho informado no manifesto é inválido."},
      {"tamanho fracionário", [](ordered_json& m) { m["size_bytes"] = 10.5; },
       "O tamanho informado no manifesto é inválido."},
      {"tamanho zero", [](ordered_json& m) { m["size_bytes"] = 0; },
       "O tamanho do instalador está fora do limite permitido."},
      {"tamanho acima de 500 MiB", [](ordered_json& m) { m["size_bytes"] = 524288001; },
       "O tamanho do instalador está fora do limite permitido."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ordered_json m = base;
    c.mudar(m);
    publicar_assinado(m);
    EXPECT_EQ(mensagem_de([&] { at::consultar_atualizacao("1.2.3", url_manifesto()); }),
              c.mensagem);
  }
  ordered_json limite = base;
  limite["size_bytes"] = at::MAX_DOWNLOAD_BYTES;
  EXPECT_EQ(ler(limite).tamanho_bytes, at::MAX_DOWNLOAD_BYTES);

  publicar("[1, 2]");
  EXPECT_EQ(mensagem_de([&] { at::consultar_atualizacao("1.2.3", url_manifesto()); }),
            "O servidor retornou um manifesto inválido.");
  publicar("{\"version\": ");
  EXPECT_EQ(mensagem_de([&] { at::consultar_atualizacao("1.2.3", url_manifesto()); }),
            "O servidor não retornou um JSON válido.");
  publicar("{\"version\": \"\xff\xfe\"}");
  EXPECT_EQ(mensagem_de([&] { at::consultar_atualizacao("1.2.3", url_manifesto()); }),
            "O servidor não retornou um JSON válido.");
  EXPECT_TRUE(pedidos_de_instalador().empty());
}

// Only what the maker's key signed is believed: any change to the signed bytes, another key, or
// no signature at all is refused before a field is looked at.
TEST_F(Atualizador, AssinaturaQueNaoEDoFabricanteRecusaOManifesto) {
  const ordered_json m = manifesto("1.3.0", bytes_instalador(10));
  const std::string bom = teste::assinar_manifesto(m);
  teste::ParEd25519 outra;
  auto trocar = [](std::string s, const std::string& de, const std::string& para) {
    const auto i = s.find(de);
    EXPECT_NE(i, std::string::npos) << de;
    return s.replace(i, de.size(), para);
  };
  const std::string assinatura = ordered_json::parse(bom)["signature"].get<std::string>();
  ordered_json sem = m;
  ordered_json vazia = m;
  vazia["signature"] = "";
  ordered_json curta = m;
  curta["signature"] = assinatura.substr(0, 40);
  ordered_json numero = m;
  numero["signature"] = 12;
  struct Caso {
    const char* nome;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {"tamanho trocado", trocar(bom, "\"size_bytes\": 10", "\"size_bytes\": 11")},
      {"resumo trocado", trocar(bom, "\"sha256\": \"", "\"sha256\": \"0")},
      {"instalador trocado", trocar(bom, "/updates/instaladores/", "/updates/instaladores/x")},
      {"campo a mais", trocar(bom, "\"product\"", "\"extra\": 1, \"product\"")},
      {"assinado por outra chave", teste::assinar_manifesto(m, outra)},
      {"sem assinatura", sem.dump()},
      {"assinatura vazia", vazia.dump()},
      {"assinatura curta", curta.dump()},
      {"assinatura que não é texto", numero.dump()},
      {"assinatura que não é Base64", trocar(bom, assinatura, "!!" + assinatura.substr(2))},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    publicar(c.texto);
    EXPECT_EQ(mensagem_de([&] { at::consultar_atualizacao("1.2.3", url_manifesto()); }),
              "A assinatura do manifesto de atualização é inválida.");
  }
  // Key order and spacing are not signed: the same object written otherwise still passes.
  publicar(ordered_json::parse(bom).dump());
  EXPECT_TRUE(at::consultar_atualizacao("1.2.3", url_manifesto()).has_value());
  EXPECT_TRUE(pedidos_de_instalador().empty());
}

TEST_F(Atualizador, ConsultaQueOServidorNaoSustentaTerminaNaMensagemCerta) {
  NuvemFalsa simples(NuvemFalsa::Certificado::SemTls);
  ASSERT_TRUE(simples.ok());
  publicar_assinado(manifesto("1.3.0", bytes_instalador(10)));

  EXPECT_EQ(mensagem_de([&] {
              at::consultar_atualizacao("1.2.3", simples.url_base() + "/updates/stable");
            }),
            "O endpoint de atualização não usa HTTPS.");
  EXPECT_EQ(mensagem_de([&] { at::consultar_atualizacao("1.2.3", QStringLiteral("https://")); }),
            "O endpoint de atualização não usa HTTPS.");
  EXPECT_TRUE(simples.pedidos().empty());
  EXPECT_EQ(mensagem_de([&] { at::consultar_atualizacao("1.3", url_manifesto()); }),
            "Versão inválida: 1.3");

  struct Caso {
    const char* nome;
    nlohmann::json modo;
    QString inicio;
  };
  const std::vector<Caso> casos = {
      {"redirecionada para http",
       {{"comportamento", "redirecionar"},
        {"status", 302},
        {"url", (simples.url_base() + "/updates/stable").toStdString()}},
       "O servidor redirecionou a consulta para fora do HTTPS."},
      {"262145 bytes",
       {{"comportamento", "grande"}, {"bytes", 262145}},
       "A resposta do servidor excedeu o limite permitido."},
      {"erro 500", {{"comportamento", "500_texto"}}, "Não foi possível consultar atualizações: "},
      {"conexão cortada",
       {{"comportamento", "cortar"}},
       "Não foi possível consultar atualizações: "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto modo = c.modo;
    modo["rota"] = "/updates/stable";
    nuvem.definir_modo(modo);
    EXPECT_TRUE(mensagem_de([&] {
                  at::consultar_atualizacao("1.2.3", url_manifesto());
                }).startsWith(c.inicio))
        << mensagem_de([&] { at::consultar_atualizacao("1.2.3", url_manifesto()); }).toStdString();
  }
  EXPECT_TRUE(simples.pedidos().empty());
  // 262144 bytes exactly is read (and then is no manifest).
  nuvem.definir_modo({{"rota", "/updates/stable"}, {"comportamento", "grande"}, {"bytes", 262144}});
  EXPECT_EQ(mensagem_de([&] { at::consultar_atualizacao("1.2.3", url_manifesto()); }),
            "O servidor retornou um manifesto inválido.");
}

TEST_F(Atualizador, InstaladorBaixadoEmBlocosVerificadoEReaproveitado) {
  const QByteArray bytes = bytes_instalador(3 * MIB + 12345);
  publicar_assinado(manifesto("1.3.0", bytes));
  const auto m = at::consultar_atualizacao("1.2.3", url_manifesto());
  ASSERT_TRUE(m);
  // A stale file under the final name is not trusted: it is downloaded again over it.
  gravar(at::pasta_atualizacoes() + "/KDX_Korva_Setup_1.3.0.exe", bytes_instalador(99));

  std::vector<std::pair<std::int64_t, std::int64_t>> progresso;
  const QString caminho = at::baixar_instalador(
      *m, [&](std::int64_t r, std::int64_t e) { progresso.emplace_back(r, e); });
  EXPECT_EQ(caminho, at::pasta_atualizacoes() + "/KDX_Korva_Setup_1.3.0.exe");
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll() == bytes);
  EXPECT_EQ(arquivos(at::pasta_atualizacoes()), QStringList{"KDX_Korva_Setup_1.3.0.exe"});
  // One report per 1 MiB block and one for the last, partial block.
  const std::vector<std::pair<std::int64_t, std::int64_t>> esperado = {
      {MIB, bytes.size()},
      {2 * MIB, bytes.size()},
      {3 * MIB, bytes.size()},
      {bytes.size(), bytes.size()}};
  EXPECT_EQ(progresso, esperado);
  auto baixados = pedidos_de_instalador();
  ASSERT_EQ(baixados.size(), 1u);
  EXPECT_EQ(NuvemFalsa::cabecalho(baixados[0], "user-agent"), "KDX-Korva-Updater");
  EXPECT_EQ(NuvemFalsa::cabecalho(baixados[0], "accept"), "application/octet-stream");

  // A valid file already there is used as it is.
  progresso.clear();
  EXPECT_EQ(at::baixar_instalador(
                *m, [&](std::int64_t r, std::int64_t e) { progresso.emplace_back(r, e); }),
            caminho);
  EXPECT_EQ(pedidos_de_instalador().size(), 1u);
  EXPECT_EQ(progresso,
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{bytes.size(), bytes.size()}}));

  // Sent chunked, with no length announced, it is read and checked the same way.
  QFile::remove(caminho);
  nuvem.definir_modo({{"rota", "*"}, {"comportamento", "sem_tamanho"}});
  EXPECT_EQ(at::baixar_instalador(*m), caminho);
}

// Every failed download leaves neither the ".part" nor a file under the installer's name.
TEST_F(Atualizador, DownloadRecusadoNaoDeixaArquivo) {
  NuvemFalsa simples(NuvemFalsa::Certificado::SemTls);
  ASSERT_TRUE(simples.ok());
  const QByteArray bytes = bytes_instalador(2 * MIB + 7);
  const ordered_json base = manifesto("1.3.0", bytes);
  struct Caso {
    const char* nome;
    std::function<void(ordered_json&)> mudar;
    nlohmann::json modo;
    QString mensagem;
  };
  const std::vector<Caso> casos = {
      // The peer sends one byte too many and then holds the connection open for a minute: only
      // stopping at that byte gives this message (the silence would give another).
      {"um byte a mais e silêncio",
       [](ordered_json&) {},
       {{"comportamento", "mais_um"}, {"segundos", 60}},
       "O download excedeu o tamanho informado."},
      {"anunciado maior que o manifesto",
       [](ordered_json& m) { m["size_bytes"] = m["size_bytes"].get<int>() - 1; }, nullptr,
       "O download excedeu o tamanho informado."},
      {"menor que o manifesto",
       [](ordered_json& m) { m["size_bytes"] = m["size_bytes"].get<int>() + 1; }, nullptr,
       "O tamanho baixado é diferente do manifesto."},
      {"resumo diferente", [](ordered_json& m) { m["sha256"] = std::string(64, '0'); }, nullptr,
       "A verificação SHA-256 do instalador falhou."},
      {"redirecionado para http",
       [](ordered_json&) {},
       {{"comportamento", "redirecionar"},
        {"status", 302},
        {"url", (simples.url_base() + "/updates/instaladores/x.exe").toStdString()}},
       "O download foi redirecionado para fora do HTTPS."},
      {"instalador que não existe",
       [&](ordered_json& m) { m["installer_url"] = url_instalador("nada.exe").toStdString(); },
       nullptr, "Não foi possível baixar o instalador: o servidor respondeu HTTP 404"},
      {"conexão cortada",
       [](ordered_json&) {},
       {{"comportamento", "cortar"}},
       "Não foi possível baixar o instalador: "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ordered_json m = base;
    c.mudar(m);
    const auto lido = ler(m);
    if (c.modo.is_null()) {
      nuvem.limpar_modo();
    } else {
      auto modo = c.modo;
      modo["rota"] = "*";
      nuvem.definir_modo(modo);
    }
    const QString msg = mensagem_de([&] { at::baixar_instalador(lido, {}, 5000); });
    EXPECT_TRUE(msg.startsWith(c.mensagem)) << msg.toStdString();
    EXPECT_TRUE(arquivos(at::pasta_atualizacoes()).isEmpty())
        << arquivos(at::pasta_atualizacoes()).join(", ").toStdString();
  }
  EXPECT_TRUE(simples.pedidos().empty());
}

// Shutdown stops a download that waits on a silent server, and nothing of it stays.
TEST_F(Atualizador, DownloadCanceladoNoEncerramentoNaoDeixaArquivo) {
  const auto m = ler(manifesto("1.3.0", bytes_instalador(MIB)));
  nuvem.definir_modo({{"rota", "*"}, {"comportamento", "silencio"}, {"segundos", 60}});
  std::atomic<bool> cancelar{false};
  QString msg;
  std::thread t(
      [&] { msg = mensagem_de([&] { at::baixar_instalador(m, {}, 30000, &cancelar); }); });
  const QString parcial = at::pasta_atualizacoes() + "/KDX_Korva_Setup_1.3.0.exe.part";
  for (int i = 0; i < 100 && !QFile::exists(parcial); ++i) QThread::msleep(50);
  EXPECT_TRUE(QFile::exists(parcial));
  QThread::msleep(200);  // the request is out, the server silent
  cancelar = true;
  t.join();
  EXPECT_EQ(msg, "Não foi possível baixar o instalador: o pedido foi cancelado");
  EXPECT_TRUE(arquivos(at::pasta_atualizacoes()).isEmpty());
}

// --- backup ---------------------------------------------------------------------------------

struct Membro {
  std::string nome;
  QByteArray dados;
};

std::vector<Membro> ler_zip(const QString& caminho) {
  std::vector<Membro> r;
  int erro = 0;
  zip_t* z = zip_open(QFile::encodeName(caminho).constData(), ZIP_RDONLY, &erro);
  if (!z) return r;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    QByteArray dados(static_cast<qsizetype>(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    zip_fread(f, dados.data(), st.size);
    zip_fclose(f);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
    r.push_back({st.name, dados});
  }
  zip_close(z);
  return r;
}

void executar(sqlite3* db, const char* sql) {
  char* erro = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &erro), SQLITE_OK) << (erro ? erro : "");
}

// integrity_check and the row count of `tabela` in the database file `caminho`.
std::pair<std::string, long long> examinar_banco(const QString& caminho, const char* tabela) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::pair<std::string, long long> r{"?", -1};
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    r.first = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  const std::string sql = std::string("SELECT count(*) FROM ") + tabela;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    r.second = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return r;
}

TEST_F(Atualizador, BackupLevaCopiaConsistenteDoBancoESemArquivosLaterais) {
  const QString dados = caminhos::PASTA_DADOS();
  // The database in WAL mode, its last rows only in the -wal file while a connection holds it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(dados + "/kdx_ensaios.db").constData(), &db), SQLITE_OK);
  executar(db,
           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
           "CREATE TABLE ensaios(id INTEGER PRIMARY KEY, obra TEXT);");
  for (int i = 0; i < 50; ++i) executar(db, "INSERT INTO ensaios(obra) VALUES('Edifício Ação')");
  ASSERT_TRUE(QFile::exists(dados + "/kdx_ensaios.db-wal"));
  gravar(dados + "/x.tmp", "meio escrito");
  gravar(dados + "/laudos/y.part", "meio baixado");
  gravar(dados + "/perfil_empresa.json", "{\"razao_social\": \"Laboratório\"}");
  gravar(dados + "/laudos/REL-2027-000001.pdf", "%PDF-1.4");
  gravar(dados + "/Velho.SQLITE-journal", "resto");
  gravar(dados + "/notas.txt", "texto");
  QFile::link(dados + "/notas.txt", dados + "/atalho.txt");

  const QString backup = at::criar_backup_dados("1.2.3", "1.3.0");
  sqlite3_close(db);
  EXPECT_TRUE(QFileInfo(backup).fileName().startsWith("pre_update_1.2.3_para_1.3.0_"));
  EXPECT_TRUE(backup.endsWith(".zip"));
  EXPECT_EQ(QFileInfo(backup).absolutePath(), at::pasta_backups());
  // Nothing else is left in the backups folder (no ".zip.tmp", no temporary copies).
  EXPECT_EQ(QDir(at::pasta_backups()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(backup).fileName()});

  const auto membros = ler_zip(backup);
  std::vector<std::string> nomes;
  for (const auto& m : membros) nomes.push_back(m.nome);
  EXPECT_EQ(nomes, (std::vector<std::string>{"backup_info.json", "kdx_ensaios.db",
                                             "laudos/REL-2027-000001.pdf", "notas.txt",
                                             "perfil_empresa.json"}));
  ASSERT_FALSE(membros.empty());
  const auto info = nlohmann::ordered_json::parse(membros[0].dados.toStdString());
  EXPECT_EQ(info["produto"], "KDX Korva");
  EXPECT_EQ(info["versao_origem"], "1.2.3");
  EXPECT_EQ(info["versao_destino"], "1.3.0");
  EXPECT_TRUE(
      QDateTime::fromString(QString::fromStdString(info["criado_em"]), Qt::ISODate).isValid());
  EXPECT_TRUE(membros[0].dados.startsWith("{\n  \"produto\": \"KDX Korva\","));

  QTemporaryDir fora;
  gravar(fora.filePath("copia.db"), membros[1].dados);
  EXPECT_EQ(examinar_banco(fora.filePath("copia.db"), "ensaios"),
            (std::pair<std::string, long long>{"ok", 50}));
}

TEST_F(Atualizador, SeteBackupsMaisNovosFicam) {
  QDir().mkpath(at::pasta_backups());
  const QDateTime base = QDateTime::currentDateTime().addDays(-30);
  for (int i = 0; i < 7; ++i) {
    const QString nome = at::pasta_backups() +
                         QStringLiteral("/pre_update_1.0.%1_para_1.0.%2_x.zip").arg(i).arg(i + 1);
    gravar(nome, "zip");
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(base.addDays(i), QFileDevice::FileModificationTime));
  }
  gravar(at::pasta_backups() + "/outro_arquivo.zip", "não é backup");
  const QString novo = at::criar_backup_dados("1.2.3", "1.3.0");
  QStringList esperado;
  for (int i = 1; i < 7; ++i)
    esperado << QStringLiteral("pre_update_1.0.%1_para_1.0.%2_x.zip").arg(i).arg(i + 1);
  esperado << QFileInfo(novo).fileName() << "outro_arquivo.zip";
  esperado.sort();
  EXPECT_EQ(arquivos(at::pasta_backups()), esperado);
}

// Another process writes the database the whole time; the copy is one consistent moment.
TEST_F(Atualizador, BackupEnquantoOutroProcessoEscreveNoBanco) {
  const QString banco = caminhos::PASTA_DADOS() + "/kdx_ensaios.db";
  QProcess escritor;
  escritor.setProgram("/usr/bin/python3");
  escritor.setArguments(
      {"-c",
       "import sqlite3, sys\n"
       "db = sqlite3.connect(sys.argv[1], timeout=30)\n"
       "db.execute('CREATE TABLE IF NOT EXISTS pontos(id INTEGER PRIMARY KEY, t REAL, v BLOB)')\n"
       "db.commit()\n"
       "print('pronto', flush=True)\n"
       "i = 0\n"
       "while True:\n"
       "    db.executemany('INSERT INTO pontos(t, v) VALUES(?, randomblob(3000))',\n"
       "                   [(i + k * 0.1,) for k in range(50)])\n"
       "    db.execute('DELETE FROM pontos WHERE id % 7 = 0')\n"
       "    db.commit()\n"
       "    i += 1\n",
       banco});
  escritor.start();
  ASSERT_TRUE(escritor.waitForReadyRead(10000)) << escritor.readAllStandardError().toStdString();
  QThread::msleep(800);  // several megabytes written by now
  std::vector<QString> backups;
  for (int i = 0; i < 3; ++i)
    backups.push_back(at::criar_backup_dados("1.2.3", QStringLiteral("1.3.%1").arg(i)));
  escritor.kill();
  escritor.waitForFinished(5000);
  QTemporaryDir fora;
  for (const QString& b : backups) {
    SCOPED_TRACE(b.toStdString());
    const auto membros = ler_zip(b);
    ASSERT_EQ(membros.size(), 2u);
    ASSERT_EQ(membros[1].nome, "kdx_ensaios.db");
    gravar(fora.filePath("copia.db"), membros[1].dados);
    const auto [integridade, linhas] = examinar_banco(fora.filePath("copia.db"), "pontos");
    EXPECT_EQ(integridade, "ok");
    EXPECT_GT(linhas, 0);
    QFile::remove(fora.filePath("copia.db"));
  }
}

TEST_F(Atualizador, BackupSemEspacoLivreRecusaSemDeixarArquivo) {
  gravar(caminhos::PASTA_DADOS() + "/laudos/grande.pdf", QByteArray(300000, 'x'));
  std::filesystem::path consultado;
  const QString msg = mensagem_de([&] {
    at::criar_backup_dados("1.2.3", "1.3.0", [&](const std::filesystem::path& p) {
      consultado = p;
      return std::uintmax_t{599999};  // just under twice the data folder
    });
  });
  EXPECT_TRUE(
      msg.startsWith("Não foi possível criar o backup de segurança: espaço livre "
                     "insuficiente"))
      << msg.toStdString();
  EXPECT_EQ(QString::fromStdString(consultado.string()), at::pasta_backups());
  EXPECT_TRUE(arquivos(at::pasta_backups()).isEmpty());
  EXPECT_NE(
      at::criar_backup_dados("1.2.3", "1.3.0",
                             [](const std::filesystem::path&) { return std::uintmax_t{600000}; }),
      QString());
  EXPECT_EQ(mensagem_de([] { at::criar_backup_dados("1.2", "1.3.0"); }), "Versão inválida: 1.2");
}

// --- the script -------------------------------------------------------------------------------

TEST(RoteiroInstalacao, SoAsciiSemBomComCrLfECaminhosEntreAspas) {
  const std::string r = at::roteiro_instalacao(
      R"(C:\Program Files (x86)\KDX & Cia!\atualizacoes\KDX_Korva_Setup_1.3.0.exe)",
      R"(C:\Program Files (x86)\KDX & Cia!\kdx-korva.exe)",
      R"(C:\Program Files (x86)\KDX & Cia!\atualizacoes\instalacao_1.3.0.log)", 4242);
  ASSERT_FALSE(r.empty());
  EXPECT_NE(static_cast<unsigned char>(r[0]), 0xef);
  for (unsigned char c : r)
    EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
  // Every line ends in CR LF.
  for (std::size_t i = 0; i < r.size(); ++i)
    if (r[i] == '\n') {
      EXPECT_TRUE(i > 0 && r[i - 1] == '\r') << i;
    }
  EXPECT_EQ(r.substr(r.size() - 2), "\r\n");
  for (const char* trecho :
       {"setlocal EnableExtensions DisableDelayedExpansion\r\n",
        "set \"INSTALADOR=C:\\Program Files (x86)\\KDX & "
        "Cia!\\atualizacoes\\KDX_Korva_Setup_1.3.0.exe\"",
        "set \"APLICATIVO=C:\\Program Files (x86)\\KDX & Cia!\\kdx-korva.exe\"",
        "set \"PID_APLICATIVO=4242\"", "set \"IMAGEM_APLICATIVO=kdx-korva.exe\"",
        "/FI \"PID eq %PID_APLICATIVO%\" /FI \"IMAGENAME eq %IMAGEM_APLICATIVO%\"",
        "\"%INSTALADOR%\" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS "
        "/SKIPCP210X=1 /LOG=\"%LOG_INSTALACAO%\"",
        "start \"\" \"%APLICATIVO%\"", "\r\nexit %CODIGO_INSTALACAO%\r\n"}) {
    EXPECT_NE(r.find(trecho), std::string::npos) << trecho;
  }
  for (const char* caminho : {"C:\\a%PATH%\\x.exe", "C:\\instalação\\x.exe", "C:\\a\r\nb\\x.exe",
                              "C:\\a\"b\\x.exe", ""}) {
    SCOPED_TRACE(caminho);
    EXPECT_EQ(mensagem_de([&] {
                at::roteiro_instalacao(QString::fromUtf8(caminho), "C:\\k\\kdx-korva.exe",
                                       "C:\\k\\log.txt", 1);
              }),
              "Um dos caminhos contém caracteres incompatíveis com o atualizador.");
  }
}

TEST_F(Atualizador, AgendamentoFazBackupEscreveOScriptEOInicia) {
  const QString instalador = at::pasta_atualizacoes() + "/KDX_Korva_Setup_1.3.0.exe";
  gravar(instalador, bytes_instalador(100));
  std::vector<QString> iniciados;
  at::AmbienteInstalacao ambiente;
  ambiente.windows = true;
  ambiente.iniciar_roteiro = [&](const QString& r) -> std::optional<QString> {
    iniciados.push_back(r);
    return std::nullopt;
  };
  at::AmbienteInstalacao outro = ambiente;
  outro.windows = false;
  EXPECT_EQ(
      mensagem_de([&] { at::agendar_instalacao(instalador, "1.2.3", "1.3.0", 7, {}, outro); }),
      "A instalação automática está disponível somente no Windows.");
  for (const QString& falta : {at::pasta_atualizacoes() + "/nada.exe", at::pasta_atualizacoes()}) {
    EXPECT_EQ(
        mensagem_de([&] { at::agendar_instalacao(falta, "1.2.3", "1.3.0", 7, {}, ambiente); }),
        "O instalador validado não foi encontrado.");
  }
  gravar(at::pasta_atualizacoes() + "/setup.msi", "x");
  EXPECT_EQ(mensagem_de([&] {
              at::agendar_instalacao(at::pasta_atualizacoes() + "/setup.msi", "1.2.3", "1.3.0", 7,
                                     {}, ambiente);
            }),
            "O instalador validado não foi encontrado.");
  EXPECT_TRUE(arquivos(at::pasta_backups()).isEmpty());
  EXPECT_TRUE(iniciados.empty());

  const auto a = at::agendar_instalacao(instalador, "1.2.3", "1.3.0", 4242,
                                        pasta_app() + "/kdx-korva.exe", ambiente);
  EXPECT_EQ(a.roteiro, at::pasta_atualizacoes() + "/aplicar_1.3.0.cmd");
  EXPECT_TRUE(QFile::exists(a.backup));
  EXPECT_EQ(iniciados, std::vector<QString>{a.roteiro});
  QFile f(a.roteiro);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray texto = f.readAll();
  EXPECT_TRUE(texto.startsWith("@echo off\r\n"));
  EXPECT_TRUE(
      texto.contains(("set \"INSTALADOR=" + QDir::toNativeSeparators(instalador) + "\"").toUtf8()));
  EXPECT_TRUE(texto.contains(
      ("set \"LOG_INSTALACAO=" +
       QDir::toNativeSeparators(at::pasta_atualizacoes() + "/instalacao_1.3.0.log") + "\"")
          .toUtf8()));
  EXPECT_TRUE(texto.contains("set \"PID_APLICATIVO=4242\""));

  ambiente.iniciar_roteiro = [](const QString&) -> std::optional<QString> {
    return QStringLiteral("acesso negado");
  };
  EXPECT_EQ(
      mensagem_de([&] { at::agendar_instalacao(instalador, "1.2.3", "1.3.0", 7, {}, ambiente); }),
      "Não foi possível iniciar o instalador: acesso negado");
}

// A signed update from the server's answer to the started script: the query, the download, the
// backup of the data folder and the script that names the downloaded installer.
TEST_F(Atualizador, AtualizacaoAssinadaDePontaAPontaAteOScript) {
  gravar(caminhos::PASTA_DADOS() + "/perfil_empresa.json", "{}");
  const QByteArray bytes = bytes_instalador(MIB + 1);
  publicar_assinado(manifesto("1.3.0", bytes));
  {
    teste::VariavelAmbiente url(at::VARIAVEL_URL, url_manifesto());
    const auto m = at::consultar_atualizacao("1.2.3");
    ASSERT_TRUE(m.has_value());
    const QString instalador = at::baixar_instalador(*m);
    std::vector<QString> iniciados;
    at::AmbienteInstalacao ambiente;
    ambiente.windows = true;
    ambiente.iniciar_roteiro = [&](const QString& r) -> std::optional<QString> {
      iniciados.push_back(r);
      return std::nullopt;
    };
    const auto a = at::agendar_instalacao(instalador, "1.2.3", m->versao, 4242,
                                          pasta_app() + "/kdx-korva.exe", ambiente);
    EXPECT_EQ(iniciados, std::vector<QString>{a.roteiro});
    const auto membros = ler_zip(a.backup);
    ASSERT_EQ(membros.size(), 2u);
    EXPECT_EQ(membros[1].nome, "perfil_empresa.json");
    QFile f(a.roteiro);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(
        ("set \"INSTALADOR=" + QDir::toNativeSeparators(instalador) + "\"").toUtf8()));
  }
  const auto pedidos = nuvem.pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0]["caminho"], "/updates/stable?current=1.2.3&channel=stable");
  EXPECT_EQ(pedidos[1]["caminho"], "/updates/instaladores/KDX_Korva_Setup_1.3.0.exe");
}

// A path cmd.exe cannot carry stops the scheduling after the backup and before any script.
TEST_F(Atualizador, CaminhoComPorcentoParaAntesDoScript) {
  at::AmbienteInstalacao ambiente;
  ambiente.windows = true;
  bool iniciou = false;
  ambiente.iniciar_roteiro = [&](const QString&) -> std::optional<QString> {
    iniciou = true;
    return std::nullopt;
  };
  for (const QString& pasta : {QStringLiteral("/com%TEMP%"), QStringLiteral("/instalação")}) {
    SCOPED_TRACE(pasta.toStdString());
    const QString instalador = pasta_app() + pasta + "/KDX_Korva_Setup_1.3.0.exe";
    gravar(instalador, "MZ");
    EXPECT_EQ(
        mensagem_de([&] { at::agendar_instalacao(instalador, "1.2.3", "1.3.0", 7, {}, ambiente); }),
        "Um dos caminhos contém caracteres incompatíveis com o atualizador.");
    EXPECT_FALSE(QFile::exists(at::pasta_atualizacoes() + "/aplicar_1.3.0.cmd"));
  }
  EXPECT_FALSE(arquivos(at::pasta_backups()).isEmpty());
  EXPECT_FALSE(iniciou);
}

}  // namespace
}  // namespace korva
