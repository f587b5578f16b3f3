#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/arquivo_json.h"
#include "run/impressao_teste.h"
#include "settings/equipamento.h"

namespace korva {
namespace {

TEST(Equipamento, CasasDecimais) {
  struct Caso {
    Json config;
    int casas;
  } casos[] = {{Json::object(), 2},
               {Json{{"casas_decimais", 3}}, 3},
               {Json{{"casas_decimais", 7}}, 3},
               {Json{{"casas_decimais", -2}}, 0},
               {Json{{"casas_decimais", 1.9}}, 1},
               {Json{{"casas_decimais", "0"}}, 0},
               {Json{{"casas_decimais", "dois"}}, 2},
               {Json{{"casas_decimais", nullptr}}, 2},
               {Json::array(), 2}};
  for (const auto& c : casos) EXPECT_EQ(casas_decimais_equipamento(c.config), c.casas) << c.config;
}

TEST(Equipamento, CapacidadeDaConfiguracao) {
  QTemporaryDir tmp;
  const QString p = tmp.filePath("configuracao_equipamento.json");
  EXPECT_EQ(capacidade_prensa_tf(p), 100);  // no file
  struct Caso {
    Json valor;
    int esperado;
  } casos[] = {{150, 150},   {"200", 200}, {"70,0", 70},  {150.9, 150},
               {"abc", 100}, {0, 100},     {nullptr, 100}};
  for (const auto& c : casos) {
    Json j;
    j["capacidade_tf"] = c.valor;
    ASSERT_TRUE(gravar_json_atomico(p, j));
    EXPECT_EQ(capacidade_prensa_tf(p), c.esperado) << c.valor.dump();
  }
}

TEST(Equipamento, NomeDaPrensaPeloPerfilOuPelaCapacidade) {
  QTemporaryDir tmp;
  const QString perfil = tmp.filePath("perfil_equipamento.json");
  const QString config = tmp.filePath("configuracao_equipamento.json");
  ASSERT_TRUE(gravar_json_atomico(config, Json{{"capacidade_tf", 150}}));
  using Par = std::pair<QString, QString>;
  EXPECT_EQ(nome_e_serie_prensa(perfil, config), (Par{"PRENSA 150t", "-"}));  // no profile
  struct Caso {
    Json perfil;
    Par esperado;
  } casos[] = {
      {{{"modelo", "TRL 200t"}, {"numero_serie", "S-77"}}, {"TRL 200t", "S-77"}},
      {{{"numero_serie", "S-1"}}, {"TRL 100t", "S-1"}},  // the model's default
      {{{"modelo", "TRV PLUS 70t"}, {"numero_serie", "  "}}, {"PRENSA 150t", "-"}},
      {{{"modelo", ""}, {"numero_serie", "S-2"}}, {"PRENSA 150t", "-"}},
  };
  for (const auto& c : casos) {
    ASSERT_TRUE(gravar_json_atomico(perfil, c.perfil));
    EXPECT_EQ(nome_e_serie_prensa(perfil, config), c.esperado) << c.perfil.dump();
  }
}

}  // namespace
}  // namespace korva
