// The equipment profile read from a real file: defaults for what is missing or broken, legacy
// model names translated, and the snapshot and "configured" rule built on it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <csignal>

#include "settings/perfil_equipamento.h"

namespace korva {
namespace {

// Keys in the order the record holds them, so comparing two of these lists checks the order as
// well as the set.
std::vector<std::string> chaves(const Json& j) {
  std::vector<std::string> r;
  for (const auto& [k, v] : j.items()) r.push_back(k);
  return r;
}

TEST(PerfilEquipamento, LeituraSobreOsPadroes) {
  QTemporaryDir tmp;
  const QString p = tmp.filePath("perfil_equipamento.json");
  EXPECT_EQ(carregar_perfil(p), PERFIL_PADRAO());  // no file

  // A legacy name is translated and the capacity then follows the model: "TRL150T" with 80 gives
  // "TRL 150t" with 150. A current name leaves the capacity untouched, even as the text "70".
  // Content that is not a JSON object gives the defaults.
  struct Caso {
    const char* conteudo;
    const char* modelo;
    Json capacidade;
    const char* serie;
  } casos[] = {
      {R"({"modelo": "TRL150T", "capacidade_tf": 80, "numero_serie": "S-1", "extra": 1})",
       "TRL 150t", 150.0, "S-1"},
      {R"({"modelo": " TRL200T ", "capacidade_tf": "x"})", "TRL 200t", 200.0, ""},
      {R"({"modelo": "TRV 70t", "capacidade_tf": "70"})", "TRV 70t", "70", ""},  // kept as it came
      {R"(["modelo", "TRV 70t"])", "TRL 100t", 100.0, ""},
      {R"({"modelo": )", "TRL 100t", 100.0, ""},
  };
  for (const auto& c : casos) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.conteudo);
    // Closed by hand because `f` lives until the end of the loop body, and the load must find the
    // bytes already written.
    f.close();
    const Json perfil = carregar_perfil(p);
    EXPECT_EQ(perfil["modelo"], c.modelo) << c.conteudo;
    EXPECT_EQ(perfil["capacidade_tf"], c.capacidade) << c.conteudo;
    EXPECT_EQ(perfil["numero_serie"], c.serie) << c.conteudo;
    // The loaded record has exactly the default keys: missing ones are filled in and "extra" is
    // dropped.
    EXPECT_EQ(chaves(perfil), chaves(PERFIL_PADRAO())) << c.conteudo;
  }
}

TEST(PerfilEquipamento, SnapshotEConfigurado) {
  const Json snapshot = snapshot_perfil(Json{{"observacoes", "x"}, {"numero_serie", 42}, {"a", 1}});
  std::vector<std::string> esperadas = chaves(PERFIL_PADRAO());
  esperadas.push_back("capturado_em");
  EXPECT_EQ(chaves(snapshot), esperadas);
  EXPECT_EQ(snapshot["observacoes"], "x");
  EXPECT_EQ(snapshot["numero_serie"], 42);
  EXPECT_EQ(snapshot["fabricante"], "KDX Zezadodid");
  EXPECT_TRUE(
      QDateTime::fromString(QString::fromStdString(snapshot["capturado_em"].get<std::string>()),
                            "yyyy-MM-dd'T'HH:mm:ss")
          .isValid());

  struct Caso {
    Json perfil;
    bool configurado;
  } casos[] = {
      {{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}}, true},
      {{{"modelo", "TRV PLUS 70t"}, {"numero_serie", "  "}}, false},
      {{{"modelo", ""}, {"numero_serie", "S-1"}}, false},
      {{{"modelo", "TRL 100t"}, {"numero_serie", nullptr}}, false},
      {{{"modelo", "TRL 100t"}, {"numero_serie", 123}}, true},
      {{{"numero_serie", "S-1"}}, false},  // the model is not filled in for it
  };
  for (const auto& c : casos) EXPECT_EQ(perfil_configurado(c.perfil), c.configurado) << c.perfil;
}

QByteArray ler(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folder first, which is how the "prensas" folder comes to exist in the picture
// search test.
void escrever(const QString& p, const QByteArray& conteudo) {
  QDir().mkpath(QFileInfo(p).absolutePath());
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(conteudo);
}

// Replaces the profile code's clock for as long as the object lives, so that saved dates can be
// compared exactly.
class Relogio {
 public:
  explicit Relogio(const QDateTime& inicio) : agora_(inicio) {
    // The installed function points back to this object and reads `agora_` at each call. Advancing
    // the clock therefore takes effect at once, and the object must stay in place while it is
    // installed.
    definir_relogio_perfil([this] { return agora_; });
  }
  // Removes the function before the object it refers to is gone; an empty one ends the
  // replacement.
  ~Relogio() { definir_relogio_perfil({}); }
  void avancar(int segundos) { agora_ = agora_.addSecs(segundos); }

 private:
  QDateTime agora_;
};

TEST(PerfilEquipamento, GravacaoInteiraComDatas) {
  QTemporaryDir tmp;
  const QString p = tmp.filePath("perfil_equipamento.json");
  Relogio relogio(QDateTime(QDate(2026, 8, 11), QTime(14, 3, 27)));

  Json dado = PERFIL_PADRAO();
  dado["modelo"] = "TRV PLUS 70t";
  dado["numero_serie"] = "Série-ç 1";
  dado["observacoes"] = "calibrar";
  dado["criado_em"] = "1999-01-01T00:00:00";  // set by the save, never by the caller
  dado["extra"] = 1;
  // The returned record is what was stored: the caller's "extra" and its 1999 creation date are
  // gone, and on a first save both dates are the clock's time.
  const Json gravado = salvar_perfil(dado, p);
  EXPECT_EQ(chaves(gravado), chaves(PERFIL_PADRAO()));
  EXPECT_EQ(gravado["criado_em"], "2026-08-11T14:03:27");
  EXPECT_EQ(gravado["atualizado_em"], "2026-08-11T14:03:27");
  // The file is the record: two-space indentation, non-ASCII as it is.
  const QByteArray texto = ler(p);
  EXPECT_TRUE(texto.contains("\n  \"numero_serie\": \"Série-ç 1\"")) << texto.toStdString();
  EXPECT_FALSE(texto.contains("extra"));
  // A load gives back the same record, dates included.
  EXPECT_EQ(carregar_perfil(p), gravado);

  // A later save keeps the creation time, and a record without `observacoes` clears it.
  relogio.avancar(3600);
  // The clock has moved 3600 seconds, so only the update time goes from 14:03:27 to 15:03:27. The
  // missing key must end up as empty text, not as the old "calibrar" still in the file.
  Json sem_obs = gravado;
  sem_obs.erase("observacoes");
  const Json segundo = salvar_perfil(sem_obs, p);
  EXPECT_EQ(segundo["criado_em"], "2026-08-11T14:03:27");
  EXPECT_EQ(segundo["atualizado_em"], "2026-08-11T15:03:27");
  EXPECT_EQ(segundo["observacoes"], "");
  EXPECT_EQ(chaves(carregar_perfil(p)), chaves(PERFIL_PADRAO()));
}

TEST(PerfilEquipamento, FalhaNaGravacaoPreservaOArquivo) {
  QTemporaryDir tmp;
  const QString p = tmp.filePath("perfil_equipamento.json");
  Json perfil = PERFIL_PADRAO();
  perfil["numero_serie"] = "S-1";
  // The first save gives the file whose bytes both failures below must leave as they were.
  salvar_perfil(perfil, p);
  const QByteArray antes = ler(p);
  perfil["numero_serie"] = "S-2";

  // A folder the program may not write into (root writes anywhere).
  if (::geteuid() != 0) {
    // The profile file itself stays writable; it is the folder that refuses new entries. The save
    // must fail here rather than fall back to overwriting the file in place.
    const auto permissoes = QFile::permissions(tmp.path());
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_THROW(salvar_perfil(perfil, p), PerfilEquipamentoErro);
    // Restored at once, because the second half needs a writable folder, as does the removal of
    // the temporary folder.
    QFile::setPermissions(tmp.path(), permissoes);
    EXPECT_EQ(ler(p), antes);
  }

  // A disk that refuses the bytes (a file-size limit not even root escapes).
  perfil["observacoes"] = std::string(64 * 1024, 'x');
  // Ignored so that passing the limit gives a write error instead of ending the process.
  const auto anterior = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limite{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limite), 0);
  // Lowering only the soft value lets the old limit be set again afterwards. The 64 KiB of notes
  // cannot fit in 16 KiB.
  rlimit apertado = limite;
  apertado.rlim_cur = 16 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &apertado), 0);
  QString erro;
  // Caught by hand to keep the message and reach the restoring lines below. If nothing is thrown,
  // `erro` stays empty and the check on its text fails.
  try {
    salvar_perfil(perfil, p);
  } catch (const PerfilEquipamentoErro& e) {
    erro = e.mensagem();
  }
  setrlimit(RLIMIT_FSIZE, &limite);
  std::signal(SIGXFSZ, anterior);
  EXPECT_TRUE(erro.contains("perfil_equipamento.json")) << erro.toStdString();
  EXPECT_EQ(ler(p), antes);
  // A failed save must also clean up its temporary file.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"perfil_equipamento.json"});
}

// The operator's save over a profile that cannot be read keeps the original beside it first; the
// loader says what was wrong so the start-up can tell.
TEST(PerfilEquipamento, SalvarSobreArquivoIlegivelGuardaOOriginal) {
  QTemporaryDir tmp;
  const QString p = tmp.filePath("perfil_equipamento.json");
  Relogio relogio(QDateTime(QDate(2026, 8, 11), QTime(14, 3, 27)));
  const QByteArray truncado = R"({"modelo": "TRL 100t", "numero_serie": "KDX-7)";
  escrever(p, truncado);
  const Carregado<Json> lido = ler_perfil_equipamento(p);
  EXPECT_EQ(lido.dados, PERFIL_PADRAO());
  ASSERT_TRUE(lido.ilegivel);
  EXPECT_EQ(lido.ilegivel->mensagem(),
            "O arquivo perfil_equipamento.json não pôde ser lido: o conteúdo não é JSON válido.");
  Json perfil = PERFIL_PADRAO();
  perfil["numero_serie"] = "KDX-7";
  salvar_perfil(perfil, p);
  EXPECT_EQ(ler(p + ".20260811-140327.corrompido"), truncado);
  EXPECT_EQ(carregar_perfil(p)["numero_serie"], "KDX-7");
  EXPECT_FALSE(ler_perfil_equipamento(p).ilegivel);
  // No copy can be made (one of that name is there): nothing is written.
  escrever(p, truncado);
  EXPECT_THROW(salvar_perfil(perfil, p), PerfilEquipamentoErro);
  EXPECT_EQ(ler(p), truncado);
}

// Parts are trimmed and joined in the order model, serial, certificate, and the certificate is
// left out when there is none. A blank serial number gives the "não cadastrado" text, an empty
// model the generic press name, and a numeric serial is printed as text.
TEST(PerfilEquipamento, Resumo) {
  struct Caso {
    Json perfil;
    const char* resumo;
  } casos[] = {
      {{{"modelo", "TRV PLUS 70t"}, {"numero_serie", "  "}},
       "TRV PLUS 70t · número de série não cadastrado"},
      {{{"modelo", " TRL 100t "}, {"numero_serie", " S-1 "}}, "TRL 100t · Série S-1"},
      {{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}, {"certificado_calibracao_numero", " C-9"}},
       "TRL 100t · Série S-1 · Cert. C-9"},
      {{{"modelo", ""}, {"numero_serie", 77}}, "PRENSA KDX · Série 77"},
  };
  for (const auto& c : casos) EXPECT_EQ(resumo_perfil(c.perfil), c.resumo) << c.perfil;
}

// A model from the table has three accepted spellings, with the first one recommended. Another
// model gives just its own trimmed name, and a blank one the generic picture.
TEST(PerfilEquipamento, NomesDasImagens) {
  struct Caso {
    const char* modelo;
    QStringList arquivos;
  } casos[] = {
      {"TRL 100t", {"TRL 100T.png", "TRL-100T.png", "trl-100t.png"}},
      {" TRV PLUS 70t ", {"TRV PLUS 70T.png", "TRV-PLUS-70T.png", "trv-plus-70t.png"}},
      {"Prensa X 30t", {"Prensa X 30t.png"}},
      {"  ", {"Prensa KDX.png"}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(arquivos_imagem_modelo(c.modelo), c.arquivos) << c.modelo;
    EXPECT_EQ(nome_arquivo_imagem_recomendado(c.modelo), c.arquivos.first()) << c.modelo;
  }
  // Each known model needs its entry in the picture table, so adding a model to one without the
  // other fails here.
  EXPECT_EQ(ARQUIVOS_IMAGENS_MODELOS().size(), std::size(MODELOS));
  // Case, hyphens and spaces do not count when names are compared.
  EXPECT_EQ(normalizar_nome_modelo("TRL-100T"), "trl100t");
  EXPECT_EQ(normalizar_nome_modelo("trl 100t"), "trl100t");
}

TEST(PerfilEquipamento, BuscaDaImagem) {
  QTemporaryDir recursos;
  const QString prensas = recursos.filePath("prensas");
  // The order is the search order. The first folder does not exist yet, so the next two checks
  // also cover a missing folder.
  const QStringList pastas = {prensas, recursos.path()};
  EXPECT_EQ(caminho_imagem_modelo("TRV PLUS 70t", pastas), "");
  EXPECT_EQ(caminho_imagem_modelo("  ", pastas), "");

  // Loose pass: no candidate anywhere, a picture whose name normalises as the model's.
  escrever(prensas + "/trv_plus_70t.txt", "x");  // not a picture
  escrever(prensas + "/trv_plus_70t.webp", "x");
  // The underscores are dropped as well, so this name matches the model's, while the .txt with the
  // same name is passed over.
  EXPECT_EQ(caminho_imagem_modelo("TRV PLUS 70t", pastas), prensas + "/trv_plus_70t.webp");
  // Exact pass first, in the resources folder too, before any loose name.
  escrever(recursos.filePath("trv-plus-70t.png"), "x");
  // The loose .webp is still in the first folder, yet an exact name in the second one wins: all
  // folders are tried for exact names first.
  EXPECT_EQ(caminho_imagem_modelo("TRV PLUS 70t", pastas), recursos.filePath("trv-plus-70t.png"));
  // The "prensas" folder before the resources folder, the candidates in their order.
  escrever(prensas + "/TRV-PLUS-70T.png", "x");
  escrever(prensas + "/trv-plus-70t.png", "x");
  // Three exact names now exist. The folder is decided first, then the candidate order, in which
  // "TRV-PLUS-70T.png" comes before the lower-case spelling.
  EXPECT_EQ(caminho_imagem_modelo("TRV PLUS 70t", pastas), prensas + "/TRV-PLUS-70T.png");
  // A model outside the table is found by its own name.
  escrever(recursos.filePath("Minha Prensa.png"), "x");
  EXPECT_EQ(caminho_imagem_modelo(" Minha Prensa ", pastas), recursos.filePath("Minha Prensa.png"));
}

// The model name comes from a settings file: it finds pictures of the two folders by name only,
// never a file elsewhere on the computer, even one that is there.
TEST(PerfilEquipamento, NomeDoModeloNaoSaiDasPastas) {
  QTemporaryDir raiz;
  const QString recursos = raiz.filePath("recursos"), prensas = recursos + "/prensas";
  const QStringList pastas = {prensas, recursos};
  QDir().mkpath(prensas);
  escrever(raiz.filePath("fora/x.png"), "x");
  escrever(raiz.filePath("x.png"), "x");
  escrever(prensas + "/x.png", "x");  // a model of that name inside: found by "x" alone
  const QString fora = raiz.filePath("fora/x");
  for (const QString& modelo :
       {QStringLiteral("../fora/x"), QStringLiteral("../../x"), QStringLiteral("..\\..\\x"),
        QStringLiteral("prensas/../../fora/x"), fora, QDir::toNativeSeparators(fora),
        QStringLiteral("\\\\servidor\\publico\\x"), QStringLiteral("//servidor/publico/x"),
        QStringLiteral("C:x"), QStringLiteral("..")}) {
    EXPECT_EQ(caminho_imagem_modelo(modelo, pastas), "") << modelo.toStdString();
    EXPECT_TRUE(carregar_imagem_modelo(modelo, 480, 300, pastas).isNull()) << modelo.toStdString();
  }
  EXPECT_EQ(caminho_imagem_modelo("x", pastas), prensas + "/x.png");
}

TEST(PerfilEquipamento, ImagemAjustadaSemAmpliar) {
  QTemporaryDir recursos;
  struct Caso {
    const char* modelo;
    QSize tamanho;
    QRect opaco;  // the rest transparent
    QSize esperado;
  } casos[] = {
      {"TRL 100t", {960, 600}, {0, 0, 960, 600}, {480, 300}},
      {"TRL 150t", {200, 100}, {0, 0, 200, 100}, {200, 100}},
      {"TRL 200t", {1000, 1000}, {100, 250, 800, 400}, {480, 240}},  // cropped, then fitted
      {"TRV 70t", {50, 50}, {}, {50, 50}},                           // nothing opaque: kept
  };
  for (const auto& c : casos) {
    QImage img(c.tamanho, QImage::Format_RGBA8888);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(c.opaco, Qt::red);
    ASSERT_TRUE(
        img.save(QDir(recursos.path()).filePath(nome_arquivo_imagem_recomendado(c.modelo))));
    EXPECT_EQ(carregar_imagem_modelo(c.modelo, 480, 300, {recursos.path()}).size(), c.esperado)
        << c.modelo;
  }
  escrever(recursos.filePath("TRV 100T.png"), "não é uma imagem");
  EXPECT_TRUE(carregar_imagem_modelo("TRV 100t", 480, 300, {recursos.path()}).isNull());
  EXPECT_TRUE(carregar_imagem_modelo("TRV 150t", 480, 300, {recursos.path()}).isNull());
}

}  // namespace
}  // namespace korva
