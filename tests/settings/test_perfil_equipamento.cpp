// The equipment profile read from a real file: defaults for what is missing or broken, legacy
// model names translated, and the snapshot and "configured" rule built on it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "settings/perfil_equipamento.h"

namespace korva {
namespace {

std::vector<std::string> chaves(const Json& j) {
  std::vector<std::string> r;
  for (const auto& [k, v] : j.items()) r.push_back(k);
  return r;
}

TEST(PerfilEquipamento, LeituraSobreOsPadroes) {
  QTemporaryDir tmp;
  const QString p = tmp.filePath("perfil_equipamento.json");
  EXPECT_EQ(carregar_perfil(p), PERFIL_PADRAO());  // no file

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
    f.close();
    const Json perfil = carregar_perfil(p);
    EXPECT_EQ(perfil["modelo"], c.modelo) << c.conteudo;
    EXPECT_EQ(perfil["capacidade_tf"], c.capacidade) << c.conteudo;
    EXPECT_EQ(perfil["numero_serie"], c.serie) << c.conteudo;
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
  EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(snapshot["capturado_em"].get<std::string>()),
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

}  // namespace
}  // namespace korva
