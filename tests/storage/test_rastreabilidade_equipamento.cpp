// Equipment snapshots on a real database file and a real profile file: what is stored is what is
// read back, a second snapshot replaces the first, and a test without one falls back to today's
// profile clearly marked as such.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "banco_teste.h"
#include "settings/perfil_equipamento.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva::rastreabilidade_equipamento {
namespace {

bool iso_local_valido(const Json& v) {
  return v.is_string() && QDateTime::fromString(QString::fromStdString(v.get<std::string>()),
                                                "yyyy-MM-dd'T'HH:mm:ss")
                              .isValid();
}

class Rastreabilidade : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The profile file lives in the data folder, fixed for the whole process at first use.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  }
  void SetUp() override { QFile::remove(caminho_perfil_equipamento()); }
  void TearDown() override { QFile::remove(caminho_perfil_equipamento()); }
  teste::BancoTemporario banco_;
};

TEST_F(Rastreabilidade, SnapshotGravadoVoltaComoFoiEUmSoPorEnsaio) {
  const long long id = banco_.inserir_ensaio();
  const Json perfil = {{"modelo", "TRV 150t"},   {"capacidade_tf", "150"},
                       {"numero_serie", "S-77"}, {"certificado_calibracao_numero", "C-9 ção"},
                       {"observacoes", nullptr}, {"extra", "fora"}};
  const Json guardado = registrar_snapshot_ensaio(id, perfil);
  EXPECT_EQ(guardado["modelo"], "TRV 150t");
  EXPECT_EQ(guardado["fabricante"], "KDX Zezadodid");  // default for a missing field
  EXPECT_FALSE(guardado.contains("extra"));
  EXPECT_TRUE(iso_local_valido(guardado["capturado_em"]));

  std::optional<Json> lido = buscar_snapshot_ensaio(id);
  ASSERT_TRUE(lido);
  EXPECT_EQ((*lido)["_origem"], "ensaio");
  EXPECT_EQ((*lido)["ensaio_id"], id);
  EXPECT_EQ((*lido)["modelo"], "TRV 150t");
  EXPECT_EQ((*lido)["capacidade_tf"], 150.0);
  EXPECT_EQ((*lido)["numero_serie"], "S-77");
  EXPECT_EQ((*lido)["certificado_calibracao_numero"], "C-9 ção");
  EXPECT_EQ((*lido)["observacoes"], "");
  EXPECT_EQ((*lido)["fabricante"], "KDX Zezadodid");
  EXPECT_TRUE(iso_local_valido((*lido)["registrado_em"]));
  EXPECT_EQ(origem_legivel(lido), "Vinculado ao ensaio");
  EXPECT_EQ(obter_equipamento_ensaio(id), lido);

  // Again for the same test: one row, the later one; an unreadable capacity is stored as null.
  registrar_snapshot_ensaio(
      id, Json{{"modelo", "TRL 200t"}, {"capacidade_tf", "duzentas"}, {"numero_serie", "S-78"}});
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM equipamento_ensaio"), 1);
  lido = buscar_snapshot_ensaio(id);
  ASSERT_TRUE(lido);
  EXPECT_EQ((*lido)["numero_serie"], "S-78");
  EXPECT_TRUE((*lido)["capacidade_tf"].is_null());
}

TEST_F(Rastreabilidade, SemSnapshotUsaOPerfilAtualMarcado) {
  const long long id = banco_.inserir_ensaio();
  ASSERT_TRUE(gravar_json_atomico(
      caminho_perfil_equipamento(),
      Json{{"modelo", "TRL150T"}, {"numero_serie", "S-1"}, {"criado_em", "2026-08-11T14:03:27"}}));
  EXPECT_FALSE(buscar_snapshot_ensaio(id));
  EXPECT_FALSE(obter_equipamento_ensaio(id, false));

  const std::optional<Json> atual = obter_equipamento_ensaio(id);
  ASSERT_TRUE(atual);
  EXPECT_EQ((*atual)["_origem"], "perfil_atual_legado");
  EXPECT_EQ((*atual)["ensaio_id"], id);
  EXPECT_EQ((*atual)["registrado_em"], "");
  EXPECT_EQ((*atual)["modelo"], "TRL 150t");
  EXPECT_EQ((*atual)["capacidade_tf"], 150.0);
  EXPECT_EQ((*atual)["criado_em"], "2026-08-11T14:03:27");
  EXPECT_TRUE(iso_local_valido((*atual)["capturado_em"]));
  EXPECT_EQ(origem_legivel(atual), "Perfil atual (ensaio legado)");
  EXPECT_EQ(banco_.contar("SELECT COUNT(*) FROM equipamento_ensaio"), 0);  // nothing stored

  // Without a profile given, the stored profile is the one recorded.
  registrar_snapshot_ensaio(id);
  const std::optional<Json> gravado = buscar_snapshot_ensaio(id);
  ASSERT_TRUE(gravado);
  EXPECT_EQ((*gravado)["numero_serie"], "S-1");
  EXPECT_EQ((*gravado)["modelo"], "TRL 150t");
}

TEST(RastreabilidadeTexto, OrigemLegivel) {
  struct Caso {
    std::optional<Json> dados;
    const char* texto;
  } casos[] = {
      {Json{{"_origem", "ensaio"}}, "Vinculado ao ensaio"},
      {Json{{"_origem", "perfil_atual_legado"}}, "Perfil atual (ensaio legado)"},
      {std::nullopt, "Não disponível"},
      {Json::object(), "Não disponível"},
      {Json{{"modelo", "TRL 100t"}}, "Não informada"},
      {Json{{"_origem", "cloud"}}, "Não informada"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(origem_legivel(c.dados), QString::fromUtf8(c.texto)) << c.texto;
}

}  // namespace
}  // namespace korva::rastreabilidade_equipamento
