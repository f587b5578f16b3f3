/*
 * Checks the helpers that settle where data lives and how values are shown or stored. The copy and
 * JSON cases work on real files in a temporary folder removed when the test ends: escrever sets
 * the scene and ler reads the outcome back as bytes. Folder choice, window geometry and number
 * text are pure calculations, checked from tables or single values.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "base/formato.h"
#include "base/geometria.h"

namespace korva {
namespace {

// A non-blank variable comes first, then the machine root of an installed build, then the resource
// folder. A relative value such as dados_demo hangs from the working folder, and ~ from the user
// folder.
TEST(PastaDados, RegrasNaOrdem) {
  caminhos::EntradaPastaDados base;
  base.diretorio_recursos = "/opt/korva";
  base.pasta_trabalho = "/home/op/trabalho";
  base.pasta_usuario = "/home/op";
  base.raiz_maquina = "C:/ProgramData";

  struct Caso {
    const char* env;
    bool instalado;
    const char* esperado;
  } casos[] = {
      {"", false, "/opt/korva/dados"},
      {"   ", false, "/opt/korva/dados"},  // blanks are ignored
      {"", true, "C:/ProgramData/KDX Korva/dados"},
      {"/srv/lab", true, "/srv/lab"},  // the variable wins even on an installed build
      {"dados_demo", false, "/home/op/trabalho/dados_demo"},
      {"~/korva", false, "/home/op/korva"},
  };
  for (const auto& c : casos) {
    auto e = base;
    e.env_data_dir = c.env;
    e.build_instalado = c.instalado;
    EXPECT_EQ(caminhos::escolher_pasta_dados(e), QString(c.esperado)) << c.env;
  }
  // With no machine root, an installed build falls back to the resource folder.
  auto sem_raiz = base;
  sem_raiz.build_instalado = true;
  sem_raiz.raiz_maquina.reset();
  EXPECT_EQ(caminhos::escolher_pasta_dados(sem_raiz), QString("/opt/korva/dados"));
}

void escrever(const QString& caminho, const QByteArray& conteudo) {
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  QFile f(caminho);
  // A fatal check leaves only this helper: the calling test goes on, with the failure recorded.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(conteudo);
}

QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  // The marker keeps an absent file distinct from an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

TEST(DadosLegados, CopiaSoOQueFaltaENuncaArquivosLateraisDoSqlite) {
  QTemporaryDir tmp;
  const QString origem = tmp.filePath("portatil"), destino = tmp.filePath("dados");
  escrever(origem + "/kdx_ensaios.db", "velho");
  escrever(origem + "/kdx_ensaios.db-wal", "wal velho");
  escrever(origem + "/kdx_ensaios.db-shm", "shm velho");
  escrever(origem + "/laudos/2026/REL-1.pdf", "pdf");
  escrever(origem + "/comunicacao_n1500.json", "{}");
  escrever(origem + "/outro.db-journal", "órfão");  // no database beside it: stays
  escrever(destino + "/kdx_ensaios.db", "novo");    // a newer database is already in place

  // The two are the PDF and the JSON file. The database is already there, so its -wal and -shm
  // stay behind: an old log does not belong beside a newer database.
  EXPECT_EQ(caminhos::copiar_dados_ausentes(origem, destino), 2);
  EXPECT_EQ(ler(destino + "/kdx_ensaios.db"), "novo");
  EXPECT_FALSE(QFile::exists(destino + "/kdx_ensaios.db-wal"));
  EXPECT_FALSE(QFile::exists(destino + "/kdx_ensaios.db-shm"));
  EXPECT_FALSE(QFile::exists(destino + "/outro.db-journal"));
  EXPECT_EQ(ler(destino + "/laudos/2026/REL-1.pdf"), "pdf");
  EXPECT_EQ(caminhos::copiar_dados_ausentes(origem, destino), 0);  // a second start copies nothing

  QFile::remove(destino + "/comunicacao_n1500.json");
  EXPECT_EQ(caminhos::copiar_dados_ausentes(origem, destino), 1);
  EXPECT_EQ(caminhos::copiar_dados_ausentes(origem, origem), 0);
}

TEST(DadosLegados, BancoNovoLevaSeusArquivosLaterais) {
  QTemporaryDir tmp;
  const QString origem = tmp.filePath("portatil"), destino = tmp.filePath("dados");
  escrever(origem + "/kdx_ensaios.db", "db");
  escrever(origem + "/kdx_ensaios.db-wal", "wal");  // uncheckpointed data: must travel with it
  EXPECT_EQ(caminhos::copiar_dados_ausentes(origem, destino), 2);
  EXPECT_EQ(ler(destino + "/kdx_ensaios.db-wal"), "wal");
}

// The width is 1360 or the area less 34, the height 860 or the area less 82, whichever is smaller:
// 1366 - 34 = 1332 and 728 - 82 = 646. The window is then centred, (1920 - 1360) / 2 = 280, plus
// the left edge of 1920 on the second monitor. The minimum size shrinks with the window.
TEST(GeometriaSegura, ExemplosDeMonitores) {
  struct Caso {
    plataforma::Retangulo area;
    GeometriaJanela esperado;
  } casos[] = {
      {{0, 0, 1920, 1040}, {280, 90, 1360, 860, 640, 440}},
      {{0, 0, 1366, 728}, {17, 41, 1332, 646, 640, 440}},
      {{0, 0, 600, 500}, {17, 41, 566, 418, 566, 418}},  // narrower than 674 px
      {{0, 0, 100, 100}, {10, 10, 300, 220, 300, 220}},  // never below 300 x 220
      {{1920, 0, 3840, 1040}, {2200, 90, 1360, 860, 640, 440}},
  };
  for (const auto& c : casos) {
    const auto g = calcular_geometria_segura(c.area);
    const auto& e = c.esperado;
    EXPECT_EQ(std::tie(g.x, g.y, g.largura, g.altura, g.largura_minima, g.altura_minima),
              std::tie(e.x, e.y, e.largura, e.altura, e.largura_minima, e.altura_minima))
        << c.area.direita << "x" << c.area.base;
  }
}

// 0.125 is exact in binary, so the tie goes to the even digit. -0.001 rounds to zero and loses its
// sign, while -0.01 keeps it.
TEST(Formato, ArredondaComoABibliotecaC) {
  EXPECT_EQ(formatar_ponto(0.125, 2), "0.12");
  EXPECT_EQ(formatar_virgula(12.345, 2), "12,35");  // 12.345 is 12.3450000000000006 in binary
  EXPECT_EQ(formatar_ponto(-0.001, 2), "0.00");
  EXPECT_EQ(formatar_ponto(-0.01, 2), "-0.01");
}

TEST(ArquivoJson, GravaInteiroELeSemFalhar) {
  QTemporaryDir tmp;
  const QString p = tmp.filePath("sub/conf.json");
  Json j;
  j["porta"] = "COM3";
  j["nome"] = "Prensa São João";
  ASSERT_TRUE(gravar_json_atomico(p, j));
  // Keys stay in insertion order, porta before nome, and accents are written as plain UTF-8
  // instead of escapes.
  EXPECT_EQ(ler(p), "{\n  \"porta\": \"COM3\",\n  \"nome\": \"Prensa São João\"\n}");
  EXPECT_FALSE(QFile::exists(p + ".tmp"));
  EXPECT_EQ(ler_objeto_json(p)->dump(), j.dump());

  escrever(tmp.filePath("lista.json"), "[1,2]");
  escrever(tmp.filePath("quebrado.json"), "{\"porta\": ");
  // Only an object counts: a valid array gives nothing, just like broken text or an absent file.
  EXPECT_FALSE(ler_objeto_json(tmp.filePath("lista.json")));
  EXPECT_FALSE(ler_objeto_json(tmp.filePath("quebrado.json")));
  EXPECT_FALSE(ler_objeto_json(tmp.filePath("ausente.json")));
}

}  // namespace
}  // namespace korva
