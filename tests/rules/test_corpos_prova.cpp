/*
 * Checks the path of a cylinder's dimensions from form text to a stored record and on to the
 * stress. The small functions for mean diameter, area, h/d ratio and correction factor come first,
 * then the dimensional record built from them. The form collection adds text parsing, required
 * fields and messages, and returns either a record or errors with the fields to point at. The last
 * tests feed a collected record to the stress calculation, judge the completeness of stored rows
 * and send a record through JSON and back. Missing values travel as empty optionals, not as zeros.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/formato.h"
#include "rules/conversoes.h"
#include "rules/corpos_prova.h"

namespace korva {
namespace {

namespace cp = corpos_prova;

// The messages are compared whole, so a change of wording in the rules has to be made here too.
const QString MSG_MEDIDAS =
    QStringLiteral("Para usar dimensões medidas, informe os dois diâmetros e a altura do CP.");
const QString MSG_HD = QStringLiteral("A relação h/d deve estar entre 1,00 e 2,06.");

using C = CampoCp;
// Expected whenever a message concerns the measures as a group. The comparison is by order as well
// as content.
const std::vector<CampoCp> DIMENSOES{C::Diametro1, C::Diametro2, C::Altura};

// Everything but the measures is already filled in for a valid advanced test of a 10x20 cylinder.
// A test can then blank or change one field and know that the resulting error comes from it.
CamposCp campos_avancados(const QString& d1, const QString& d2, const QString& h) {
  CamposCp c;
  c.diametro_1_mm = d1;
  c.diametro_2_mm = d2;
  c.altura_mm = h;
  c.preparacao_extremidades = QStringLiteral("Retificação");
  c.classe_maquina = QStringLiteral("1");
  c.tipo_amostra = QStringLiteral("CP 10x20");
  c.modo_ensaio = QStringLiteral("avancado");
  return c;
}

TEST(CorposProva, DimensoesNominaisSoDosTresCilindros) {
  // Outer spaces are trimmed but letter case counts: "cp 10x20" below is not recognised.
  const auto d = cp::dimensoes_nominais(" CP 15x30 ");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->diametro_mm, 150.0);
  EXPECT_EQ(d->altura_mm, 300.0);
  EXPECT_EQ(cp::dimensoes_nominais("CP 5x10")->diametro_mm, 50.0);
  EXPECT_FALSE(cp::dimensoes_nominais("CP 20x40"));
  EXPECT_FALSE(cp::dimensoes_nominais("cp 10x20"));
  EXPECT_FALSE(cp::dimensoes_nominais("Bloco 9"));
}

TEST(CorposProva, MedidasNaoPositivasNaoDaoMediaAreaNemRelacao) {
  // Both diameters must be present and positive. One good diameter does not stand in for the mean,
  // so the calls below with a zero, negative or missing one give nothing.
  EXPECT_EQ(cp::diametro_medio_mm(100.2, 99.8), 100.0);
  EXPECT_FALSE(cp::diametro_medio_mm(100.0, 0.0));
  EXPECT_FALSE(cp::diametro_medio_mm(-100.0, 100.0));
  EXPECT_FALSE(cp::diametro_medio_mm(std::nullopt, 100.0));
  EXPECT_NEAR(*cp::area_mm2(150.0), 17671.46, 0.005);
  EXPECT_FALSE(cp::area_mm2(0.0));
  EXPECT_FALSE(cp::area_mm2(std::nullopt));
  EXPECT_EQ(cp::relacao_hd(200.0, 100.0), 2.0);
  EXPECT_FALSE(cp::relacao_hd(0.0, 100.0));
  EXPECT_FALSE(cp::relacao_hd(200.0, -1.0));
}

TEST(CorposProva, FatorHdInterpolaNaTabelaEValeUmDe194A206) {
  // Between table points the factor is linear: 1.40 lies 0.15 / 0.25 of the way from 1.25 to 1.50,
  // so it is 0.93 + 0.6 * 0.03 = 0.948. The last sloping stretch ends at 1.94, not at 2.00, hence
  // the divisor 0.19 for 1.85 and 1.93. Outside 1.00 to 2.06 there is no factor, and the value at
  // the nearest end is not reused.
  struct Caso {
    double relacao;
    std::optional<double> fator;
  } casos[] = {
      {1.00, 0.87},
      {1.125, 0.90},
      {1.25, 0.93},
      {1.40, 0.948},
      {1.50, 0.96},
      {1.75, 0.98},
      {1.85, 0.98 + 0.02 * 0.10 / 0.19},
      {1.93, 0.98 + 0.02 * 0.18 / 0.19},
      {1.94, 1.00},
      {2.00, 1.00},
      {2.06, 1.00},
      {2.07, std::nullopt},
      {0.99, std::nullopt},
      {0.0, std::nullopt},
      {-1.5, std::nullopt},
  };
  for (const auto& c : casos) {
    const auto f = cp::fator_correcao_hd(c.relacao);
    ASSERT_EQ(f.has_value(), c.fator.has_value()) << c.relacao;
    if (f) {
      EXPECT_NEAR(*f, *c.fator, 1e-12) << c.relacao;
    }
  }
  EXPECT_NEAR(*cp::fator_correcao_hd(1.85), 0.990526, 1e-6);
  EXPECT_NEAR(*cp::fator_correcao_hd(1.93), 0.998947, 1e-6);
  // From 1.94 on the factor is exactly one, not an interpolation that lands near it.
  EXPECT_EQ(cp::fator_correcao_hd(1.94), 1.0);
  EXPECT_EQ(cp::fator_correcao_hd(2.06), 1.0);
  EXPECT_FALSE(cp::fator_correcao_hd(std::nullopt));
  // NaN compares false with everything, so a range check written as two rejections would let it
  // through; it has to give nothing as well.
  EXPECT_FALSE(cp::fator_correcao_hd(std::numeric_limits<double>::quiet_NaN()));
}

TEST(CorposProva, RegistroDimensionalMedidoOuNominal) {
  // The height of 150 over the mean diameter of 100 gives a ratio of 1.5, which is a table point
  // with factor 0.96.
  const auto medido = cp::dados_dimensionais("CP 10x20", 100.0, 100.0, 150.0);
  ASSERT_TRUE(medido);
  EXPECT_EQ(medido->origem_dimensoes, "medida");
  EXPECT_TRUE(medido->medidas_informadas);
  EXPECT_EQ(medido->relacao_hd, 1.5);
  EXPECT_NEAR(*medido->fator_correcao_hd, 0.96, 1e-12);
  EXPECT_TRUE(medido->valido);

  // Without measures the nominal dimensions of the type stand in.
  const auto nominal = cp::dados_dimensionais("CP 15x30");
  ASSERT_TRUE(nominal);
  EXPECT_EQ(nominal->origem_dimensoes, "nominal");
  EXPECT_FALSE(nominal->medidas_informadas);
  EXPECT_FALSE(nominal->diametro_1_mm);
  EXPECT_FALSE(nominal->altura_medida_mm);
  EXPECT_EQ(nominal->diametro_calculo_mm, 150.0);
  EXPECT_EQ(nominal->altura_calculo_mm, 300.0);
  EXPECT_EQ(nominal->relacao_hd, 2.0);
  EXPECT_EQ(nominal->fator_correcao_hd, 1.0);
  EXPECT_TRUE(nominal->valido);

  // A ratio out of the table still gives a record, marked not valid.
  const auto curto = cp::dados_dimensionais("CP 10x20", 100.0, 100.0, 90.0);
  ASSERT_TRUE(curto);
  EXPECT_FALSE(curto->fator_correcao_hd);
  EXPECT_FALSE(curto->valido);

  // Measures do not need a known type; neither measures nor a known type give nothing.
  EXPECT_TRUE(cp::dados_dimensionais("Outro", 100.0, 100.0, 200.0));
  EXPECT_FALSE(cp::dados_dimensionais("Outro"));
  EXPECT_FALSE(cp::dados_dimensionais("Outro", 100.0, 100.0, 0.0));
}

TEST(CorposProva, ColetaDoExemploMedido) {
  // The form takes decimal commas. The diameters differ on purpose: (100.2 + 99.8) / 2 = 100, so
  // the ratio is 2.0 and the factor 1, and swapping or dropping a diameter would show. The padded
  // texts check that the selections and the exemplar number are stored trimmed.
  CamposCp c = campos_avancados("100,2", "99,8", "200");
  c.preparacao_extremidades = QStringLiteral("  Capeamento com enxofre ");
  c.tipo_ruptura = QStringLiteral(" Cônica ");
  c.exemplar = QStringLiteral(" 7 ");
  const ColetaCp r = coletar_dados_cp(c);
  ASSERT_TRUE(r.erros.isEmpty()) << r.erros.join('|').toStdString();
  EXPECT_TRUE(r.campos.empty());
  ASSERT_TRUE(r.registro);
  const DadosCp& d = *r.registro;
  EXPECT_EQ(d.diametro_1_mm, 100.2);
  EXPECT_EQ(d.diametro_2_mm, 99.8);
  // The mean and the values derived from it are compared with a tolerance, since the decimal
  // inputs have no exact binary form. The parsed measures themselves must match exactly.
  EXPECT_NEAR(*d.diametro_medio_mm, 100.0, 1e-12);
  EXPECT_EQ(d.altura_medida_mm, 200.0);
  EXPECT_NEAR(*d.diametro_calculo_mm, 100.0, 1e-12);
  EXPECT_EQ(d.altura_calculo_mm, 200.0);
  EXPECT_NEAR(*d.relacao_hd, 2.0, 1e-12);
  EXPECT_EQ(d.fator_correcao_hd, 1.0);
  EXPECT_EQ(formatar_ponto(*d.area_mm2, 2), "7853.98");
  EXPECT_EQ(d.origem_dimensoes, "medida");
  EXPECT_TRUE(d.medidas_informadas);
  EXPECT_TRUE(d.valido);
  EXPECT_EQ(d.preparacao_extremidades, "Capeamento com enxofre");
  EXPECT_EQ(d.classe_maquina, "1");
  EXPECT_EQ(d.tipo_ruptura, "Cônica");
  EXPECT_EQ(d.exemplar, "7");
  EXPECT_EQ(d.referencia_norma, "ABNT NBR 5739:2018");
  EXPECT_TRUE(d.dados_avancados_completos);
}

TEST(CorposProva, ColetaRecusaRelacaoForaDaTabelaEAceitaOsLimites) {
  // With a diameter of 100 the height in millimetres is the ratio times 100: "207" is 2.07 and
  // refused, "206" is still accepted with factor 1, and "112,5" is 1.125 with factor 0.90.
  struct Caso {
    const char* altura;
    std::optional<double> fator;  // nothing: refused with the h/d message
  } casos[] = {{"207", std::nullopt}, {"99", std::nullopt}, {"206", 1.0},
               {"100", 0.87},         {"112,5", 0.90},      {"185", 0.98 + 0.02 * 0.10 / 0.19}};
  for (const auto& c : casos) {
    const ColetaCp r = coletar_dados_cp(campos_avancados("100", "100", c.altura));
    if (!c.fator) {
      // A refused ratio yields no record at all, and the three measures are named together because
      // any of them could be the mistyped one.
      EXPECT_FALSE(r.registro) << c.altura;
      EXPECT_EQ(r.erros, QStringList{MSG_HD}) << c.altura;
      EXPECT_EQ(r.campos, DIMENSOES) << c.altura;
    } else {
      ASSERT_TRUE(r.registro) << c.altura << ": " << r.erros.join('|').toStdString();
      EXPECT_NEAR(*r.registro->fator_correcao_hd, *c.fator, 1e-12) << c.altura;
    }
  }
}

TEST(CorposProva, ColetaComMedidasIncompletasOuNaoPositivas) {
  // Each row has text in at least one measure, and that is enough to ask for the measured path.
  // Nominal dimensions then no longer stand in for what is missing, zero, negative or unreadable,
  // although the type is a known one.
  const char* casos[][3] = {
      {"100", "", ""},     {"100", "100", ""},  {"", "", "200"},        {"", "100", "200"},
      {"100", "100", "0"}, {"0", "100", "200"}, {"100", "-100", "200"}, {"100", "abc", "200"},
  };
  for (const auto& c : casos) {
    const ColetaCp r = coletar_dados_cp(campos_avancados(c[0], c[1], c[2]));
    EXPECT_FALSE(r.registro) << c[0] << "/" << c[1] << "/" << c[2];
    EXPECT_EQ(r.erros, QStringList{MSG_MEDIDAS}) << c[0] << "/" << c[1] << "/" << c[2];
    // The message asks for all three, so all three are named, the good ones too.
    EXPECT_EQ(r.campos, DIMENSOES) << c[0] << "/" << c[1] << "/" << c[2];
  }
}

TEST(CorposProva, ColetaAvancadaSemMedidasListaOQueFaltaNaOrdem) {
  // A measure or selection of spaces counts as empty, so this form is treated as having no
  // measures. The type's nominal dimensions are known, yet an advanced test does not accept them
  // and lists what is missing instead.
  CamposCp c = campos_avancados("", " ", "");
  c.preparacao_extremidades = QStringLiteral("  ");
  c.classe_maquina.clear();
  const ColetaCp r = coletar_dados_cp(c);
  EXPECT_FALSE(r.registro);
  EXPECT_EQ(r.erros, (QStringList{"informe o diâmetro 1 medido", "informe o diâmetro 2 medido",
                                  "informe os dois diâmetros medidos", "informe a altura medida",
                                  "selecione a preparação das extremidades",
                                  "selecione a classe da máquina de ensaio"}));
  // Each field once, though the mean's message names both diameters again.
  EXPECT_EQ(r.campos, (std::vector<CampoCp>{C::Diametro1, C::Diametro2, C::Altura, C::Preparacao,
                                            C::ClasseMaquina}));

  // With the selections made only the measures are asked for.
  const ColetaCp so_medidas = coletar_dados_cp(campos_avancados("", "", ""));
  // Four messages for three fields: the two diameters, their mean and the height.
  EXPECT_EQ(so_medidas.erros.size(), 4);
  EXPECT_EQ(so_medidas.erros.last(), "informe a altura medida");
  EXPECT_EQ(so_medidas.campos, DIMENSOES);

  // A complete measured record still needs the two selections.
  CamposCp sem_classe = campos_avancados("100", "100", "200");
  // A single missing selection is enough to refuse the record, and the field list then names that
  // selection alone and not the measures.
  sem_classe.classe_maquina = QString();
  EXPECT_EQ(coletar_dados_cp(sem_classe).erros,
            QStringList{"selecione a classe da máquina de ensaio"});
  EXPECT_EQ(coletar_dados_cp(sem_classe).campos, std::vector<CampoCp>{C::ClasseMaquina});
  CamposCp sem_preparacao = campos_avancados("100", "100", "200");
  sem_preparacao.preparacao_extremidades = QString();
  EXPECT_EQ(coletar_dados_cp(sem_preparacao).campos, std::vector<CampoCp>{C::Preparacao});
}

TEST(CorposProva, ColetaRapidaFicaComAsDimensoesNominais) {
  // The preparation and the machine class stay filled in, so it is the mode alone that lets blank
  // measures through and keeps the record from being marked as advanced.
  CamposCp c = campos_avancados("", "", "");
  c.modo_ensaio = QStringLiteral("rapido");
  c.tipo_amostra = QStringLiteral("CP 5x10");
  const ColetaCp r = coletar_dados_cp(c);
  ASSERT_TRUE(r.registro);
  EXPECT_TRUE(r.erros.isEmpty());
  EXPECT_EQ(r.registro->origem_dimensoes, "nominal");
  EXPECT_EQ(r.registro->relacao_hd, 2.0);
  EXPECT_TRUE(r.registro->valido);
  EXPECT_FALSE(r.registro->dados_avancados_completos);

  // Complete data in quick mode are still not an advanced record.
  CamposCp medido = campos_avancados("100", "100", "200");
  medido.modo_ensaio = QStringLiteral("rapido");
  ASSERT_TRUE(coletar_dados_cp(medido).registro);
  EXPECT_FALSE(coletar_dados_cp(medido).registro->dados_avancados_completos);
}

TEST(CorposProva, ColetaDeTipoDesconhecidoSemMedidas) {
  CamposCp c = campos_avancados("", "", "");
  // The mode is still advanced and the measures are blank, but with no nominal dimensions to fall
  // back on the single general message replaces the list of missing fields.
  c.tipo_amostra = QStringLiteral("Bloco 9");
  const ColetaCp r = coletar_dados_cp(c);
  EXPECT_FALSE(r.registro);
  EXPECT_EQ(r.erros, QStringList{"Não foi possível determinar as dimensões do corpo de prova."});
  // Measures would settle it.
  EXPECT_EQ(r.campos, DIMENSOES);
}

TEST(CorposProva, TensaoDoRegistroNaExecucaoDoEnsaio) {
  // The force is in newtons and the area in mm², so the quotient is already in MPa: 98066.5 /
  // 7853.98 * 0.96 = 11.987, shown as 11.99.
  EXPECT_EQ(formatar_ponto(*cp::resistencia_mpa(10 * 9806.65, 7853.98, 0.96), 2), "11.99");
  EXPECT_NEAR(*cp::resistencia_mpa(98066.5, 7853.98), 98066.5 / 7853.98, 1e-12);
  EXPECT_FALSE(cp::resistencia_mpa(std::nullopt, 7853.98));
  EXPECT_FALSE(cp::resistencia_mpa(98066.5, 0.0));
  // Leaving the factor out means 1, as two lines above the missing force, but passing an empty one
  // gives nothing: an unknown correction must not pass for no correction.
  EXPECT_FALSE(cp::resistencia_mpa(98066.5, 7853.98, std::nullopt));

  // The record the form stores is what the run divides by and corrects with.
  const ColetaCp r = coletar_dados_cp(campos_avancados("100", "100", "150"));
  ASSERT_TRUE(r.registro);
  DadosEnsaio dados;
  dados.modo_ensaio = QStringLiteral("avancado");
  dados.cp = r.registro;
  EXPECT_EQ(formatar_ponto(calcular_mpa(10.0, "CP 10x20", dados), 2), "11.99");
  EXPECT_NEAR(calcular_mpa_base(10.0, "CP 10x20", dados), 98066.5 / (M_PI * 2500.0), 1e-9);
}

TEST(CorposProva, CompletudeDeRegistroGuardado) {
  // A row as storage gives it back: flags as 1/0, numbers possibly as text, no `valido` column.
  Json linha = {{"diametro_1_mm", 100.1},
                {"diametro_2_mm", "99,9"},
                {"diametro_medio_mm", 100},
                {"altura_medida_mm", 0},
                {"relacao_hd", 2.0},
                {"fator_correcao_hd", 1.0},
                {"preparacao_extremidades", "Retificação"},
                {"classe_maquina", "0,5"},
                {"dados_avancados_completos", 1}};
  auto c = cp::dados_tecnicos_completos(cp::cp_de_json(linha));
  EXPECT_TRUE(c.completo);  // a height of 0 is present; a record without `valido` is valid
  EXPECT_TRUE(c.ausentes.isEmpty());

  // A record can be incomplete with nothing missing: the stored flag alone decides here, so
  // callers must look at both results.
  linha["valido"] = 0;
  c = cp::dados_tecnicos_completos(cp::cp_de_json(linha));
  EXPECT_FALSE(c.completo);
  EXPECT_TRUE(c.ausentes.isEmpty());

  Json lacunas = linha;
  // The flag is set back to true so that the gaps alone make the record incomplete. They come in
  // five forms: null, text that is no number, an empty string, spaces and an absent key. The
  // stored dados_avancados_completos is still 1 and does not hide them.
  lacunas["valido"] = true;
  lacunas["diametro_2_mm"] = nullptr;
  lacunas["relacao_hd"] = "abc";
  lacunas["classe_maquina"] = "";
  lacunas["preparacao_extremidades"] = " ";
  lacunas.erase("fator_correcao_hd");
  c = cp::dados_tecnicos_completos(cp::cp_de_json(lacunas));
  EXPECT_FALSE(c.completo);
  EXPECT_EQ(c.ausentes, (QStringList{"diametro_2_mm", "relacao_hd", "fator_correcao_hd",
                                     "preparacao_extremidades", "classe_maquina"}));

  // An empty record lists the eight required fields: both diameters, their mean, the height, the
  // ratio, the factor, the preparation and the machine class. The type of rupture and the exemplar
  // number are not among them, which is why the first row above passes without them.
  EXPECT_EQ(cp::dados_tecnicos_completos(cp::cp_de_json(Json())).ausentes.size(), 8);
}

TEST(CorposProva, RegistroEmJsonComAsChavesDaTabelaEDeVolta) {
  CamposCp c = campos_avancados("100,2", "99,8", "200");
  c.tipo_ruptura = QStringLiteral("Cisalhamento");
  // The form is complete and its ratio is 2.0, so a record must exist; reading it without a check
  // depends on that.
  const DadosCp d = *coletar_dados_cp(c).registro;
  const Json j = cp::cp_para_json(d);
  std::vector<std::string> chaves;
  for (const auto& [chave, valor] : j.items()) chaves.push_back(chave);
  // The keys are compared in sequence, so this also fixes the order in which they are written. A
  // JSON type that sorts its keys would fail here.
  EXPECT_EQ(chaves, (std::vector<std::string>{
                        "diametro_1_mm", "diametro_2_mm", "diametro_medio_mm", "altura_medida_mm",
                        "diametro_calculo_mm", "altura_calculo_mm", "area_mm2", "relacao_hd",
                        "fator_correcao_hd", "origem_dimensoes", "medidas_informadas", "valido",
                        "preparacao_extremidades", "classe_maquina", "tipo_ruptura", "exemplar",
                        "referencia_norma", "dados_avancados_completos"}));
  EXPECT_EQ(j["preparacao_extremidades"], "Retificação");
  // Reading back and writing again must reproduce the same JSON, so a field handled in just one
  // direction shows up as a difference.
  EXPECT_EQ(cp::cp_para_json(cp::cp_de_json(j)), j);

  const Json nominal = cp::cp_para_json(*cp::dados_dimensionais("CP 10x20"));
  // A measure that was not taken keeps its key with a null value, so a reader can tell it from a
  // nominal dimension.
  EXPECT_TRUE(nominal["diametro_1_mm"].is_null());
  EXPECT_EQ(nominal["origem_dimensoes"], "nominal");
}

}  // namespace
}  // namespace korva
