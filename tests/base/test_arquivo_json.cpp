// Settings files: what a bad file gives (nothing, and why), and how a file is written.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "base/arquivo_json.h"
#include "base/causas_erro.h"

namespace korva {
namespace {

void escrever(const QString& caminho, const QByteArray& conteudo) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(conteudo), conteudo.size());
}

TEST(ArquivoJson, ArquivoRuimNaoDaNadaEDizPorque) {
  QTemporaryDir dir;
  const QByteArray fundo(100000, '[');  // deep enough to exhaust the stack if it were parsed
  const struct {
    const char* nome;
    QByteArray conteudo;
    QString erro;  // empty: read
  } casos[] = {
      {"objeto", R"({"porta": "COM3", "nota": "[[[{{"})", {}},
      {"vírgula sobrando", R"({"porta": "COM3",})", "o conteúdo não é JSON válido"},
      {"lista", R"(["COM3"])", "o conteúdo não é um objeto JSON"},
      {"vazio", "", "o conteúdo não é JSON válido"},
      {"aninhado demais", fundo + QByteArray(100000, ']'),
       "o arquivo tem mais de 32 níveis de aninhamento"},
      {"32 níveis ainda servem", "{\"a\":" + QByteArray(31, '[') + QByteArray(31, ']') + "}", {}},
      {"5 MiB", "{\"x\": \"" + QByteArray(5 * 1024 * 1024, 'a') + "\"}",
       "o arquivo passa de 1024 KiB"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString p = dir.filePath("config.json");
    escrever(p, c.conteudo);
    const LeituraJson r = ler_arquivo_json(p);
    EXPECT_TRUE(r.existe);
    EXPECT_EQ(r.erro, c.erro);
    EXPECT_EQ(r.objeto.has_value(), c.erro.isEmpty());
    EXPECT_EQ(ler_objeto_json(p).has_value(), c.erro.isEmpty());
  }
  const LeituraJson ausente = ler_arquivo_json(dir.filePath("nao_existe.json"));
  EXPECT_FALSE(ausente.existe);
  EXPECT_FALSE(ausente.objeto);
  EXPECT_TRUE(ausente.erro.isEmpty());
  // A file the program may not read (meaningless for root, who reads anything).
  if (::geteuid() != 0) {
    const QString p = dir.filePath("fechado.json");
    escrever(p, R"({"porta": "COM3"})");
    QFile::setPermissions(p, QFileDevice::Permissions());
    const LeituraJson r = ler_arquivo_json(p);
    EXPECT_TRUE(r.existe);
    EXPECT_EQ(r.erro, "sem permissão para ler o arquivo");
  }
  // A folder where the file should be: the cause in Portuguese, not Qt's "file to open is a
  // directory".
  ASSERT_TRUE(QDir(dir.path()).mkdir("pasta.json"));
  const LeituraJson pasta = ler_arquivo_json(dir.filePath("pasta.json"));
  EXPECT_TRUE(pasta.existe);
  EXPECT_FALSE(pasta.objeto);
  EXPECT_EQ(pasta.erro, "o caminho é uma pasta, não um arquivo");
}

TEST(CausasErro, ArquivoQueNaoAbreDizPorqueEmPortugues) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("pasta"));
  escrever(dir.filePath("fechado"), "x");
  QFile::setPermissions(dir.filePath("fechado"), QFileDevice::Permissions());
  const bool root = ::geteuid() == 0;  // opens anything
  const struct {
    const char* nome;
    bool gravando;
    QString causa;
  } casos[] = {
      {"pasta", false, "o caminho é uma pasta, não um arquivo"},
      {"pasta", true, "o caminho é uma pasta, não um arquivo"},
      {"ausente", false, "o arquivo não foi encontrado"},
      {"sem_pasta/novo", true,
       QStringLiteral("a pasta %1 não existe")
           .arg(QDir::toNativeSeparators(dir.filePath("sem_pasta")))},
      {"fechado", false, root ? QString() : "sem permissão para ler o arquivo"},
      {"fechado", true, root ? QString() : "sem permissão para gravar o arquivo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.nome) + (c.gravando ? " (gravando)" : ""));
    if (c.causa.isEmpty()) continue;
    QFile f(dir.filePath(c.nome));
    ASSERT_FALSE(f.open(c.gravando ? QIODevice::WriteOnly : QIODevice::ReadOnly));
    EXPECT_EQ(causa_arquivo(f, c.gravando), c.causa) << f.errorString().toStdString();
  }
}

TEST(ArquivoJson, GravacaoInteiraMantemAsPermissoesENaoDeixaRestos) {
  QTemporaryDir dir;
  const QString p = dir.filePath("sub/config.json");
  ASSERT_TRUE(gravar_json_atomico(p, Json{{"porta", "COM3"}, {"nota", "ação"}}));
  ASSERT_EQ(ler_objeto_json(p), (Json{{"porta", "COM3"}, {"nota", "ação"}}));
  const auto restrita = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
  ASSERT_TRUE(QFile::setPermissions(p, restrita));
  ASSERT_TRUE(gravar_json_atomico(p, Json{{"porta", "COM4"}}));
  EXPECT_EQ((*ler_objeto_json(p))["porta"], "COM4");
  EXPECT_EQ(QFile::permissions(p) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), restrita);
  // Only the file itself is left in the folder.
  EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden),
            QStringList{"config.json"});
  // A folder that cannot be made: false, nothing written.
  escrever(dir.filePath("arquivo"), "x");
  EXPECT_FALSE(gravar_json_atomico(dir.filePath("arquivo/config.json"), Json::object()));
}

TEST(ArquivoJson, GravacaoCortadaNaoSubstituiOArquivo) {
  // The text is buffered and only reaches the disk when flushed: a full disk (here a file-size
  // limit, which root does not bypass) must leave the old file whole and no leftovers.
  QTemporaryDir dir;
  const QString p = dir.filePath("config.json");
  ASSERT_TRUE(gravar_json_atomico(p, Json{{"porta", "COM3"}}));
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  auto* sinal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limite = original;
  limite.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  const bool gravou = gravar_json_atomico(p, Json{{"porta", std::string(200, 'x')}});
  setrlimit(RLIMIT_FSIZE, &original);
  std::signal(SIGXFSZ, sinal);
  EXPECT_FALSE(gravou);
  EXPECT_EQ(ler_objeto_json(p), (Json{{"porta", "COM3"}}));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.json"});
}

}  // namespace
}  // namespace korva
