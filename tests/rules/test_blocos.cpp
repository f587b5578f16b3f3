/*
 * Pins down the rules for concrete blocks, from single calculations up to the record that is
 * stored. The first tests call the calculations directly: means, gross area, loading-rate band,
 * use class, estimated strength and humidity. The later ones start from the form filled by
 * campos_completos(), change a few fields and pass it to coletar_dados_bloco, which returns either
 * a record or messages with the form fields to mark. That record then goes through its JSON form,
 * the completeness check and the second look at humidity once the measured strength is known.
 * Expected messages are compared word for word, so rewording one in the rules means changing it
 * here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "base/paleta.h"
#include "rules/blocos.h"

namespace korva {
namespace {

using blocos::AvaliacaoUmidade;

// The two preparation choices as the form gives them. ESTUFA is the one that turns preparo_estufa
// on in the tests below; AMBIENTE leaves it off and the humidity readings required.
const QString ESTUFA = QStringLiteral("24 h em estufa a 40 ± 2 °C");
const QString AMBIENTE = QStringLiteral("72 h em ambiente controlado");

// A "Bloco 14" section filled the way the operator would for an advanced test.
CamposBloco campos_completos() {
  // The readings differ from each other but average to round numbers: 390, 140 and 190 mm, and 30
  // % humidity. The class and the nominal dimensions are left empty on purpose, so that the
  // automatic class and the dimensions of the type come into play.
  CamposBloco c;
  c.tipo_amostra = "Bloco 14";
  c.comprimento_mm = {"390", "391", "389"};
  c.largura_mm = {"140", "141", "139"};
  c.altura_mm = {"190", "190", "190"};
  c.resistencia_especificada = "8,0";
  c.regularizacao = "Pasta de cimento";
  c.preparo = AMBIENTE;
  c.inspecao_visual = "Conforme";
  c.umidades_pct = {"25", "30", "35"};
  return c;
}

// Converted to std::string so that GoogleTest prints a readable text when a comparison fails.
std::string texto(const QString& s) { return s.toStdString(); }
// Joining makes one comparison cover the number, order and wording of the messages; an empty list
// becomes an empty string.
std::string texto(const QStringList& l) { return l.join(" | ").toStdString(); }

// ---- means, area ----------------------------------------------------------------------------

TEST(MediaMedicoes, SoValoresPositivosEExigenciaDeTres) {
  // The second argument asks for three usable readings. With "390,5", an empty field and "0" only
  // one is positive, so the mean is 390.5 without that demand and absent with it.
  EXPECT_DOUBLE_EQ(*blocos::media_medicoes(QStringList{"390", "391", "389"}, true), 390.0);
  EXPECT_DOUBLE_EQ(*blocos::media_medicoes(QStringList{"390,5", "", "0"}), 390.5);
  EXPECT_FALSE(blocos::media_medicoes(QStringList{"390,5", "", "0"}, true));
  // Negative and unreadable entries are skipped, and with none left there is no mean, rather than
  // a zero.
  EXPECT_FALSE(blocos::media_medicoes(QStringList{"-1", "abc", ""}));
  // The type is spelled out to reach the overload that takes numbers instead of form texts.
  EXPECT_FALSE(blocos::media_medicoes(std::vector<std::optional<double>>{}));
}

TEST(AreaBruta, ComprimentoVezesLargura) {
  // 390 * 140 = 54600 mm², and 10000 mm² make 1 dm², hence 5.46.
  EXPECT_DOUBLE_EQ(*blocos::area_bruta_mm2(390.0, 140.0), 54600.0);
  EXPECT_DOUBLE_EQ(*blocos::area_bruta_dm2(390.0, 140.0), 5.46);
  EXPECT_FALSE(blocos::area_bruta_mm2(390.0, std::nullopt));
  // Zero and negative sides count as missing, so no area of zero can reach a later division.
  EXPECT_FALSE(blocos::area_bruta_mm2(0.0, 140.0));
  EXPECT_FALSE(blocos::area_bruta_dm2(-390.0, 140.0));
}

// ---- loading-rate band ----------------------------------------------------------------------

TEST(FaixaTaxaBloco, PelaResistenciaEspecificada) {
  // The limit of 8 MPa belongs to the upper band: 8.0 gives alta and 7.99 gives baixa. In both
  // bands the third number is the midpoint of the first two.
  const blocos::FaixaTaxaBloco alta{0.12, 0.18, 0.15, "ABNT NBR 6136-2:2026 · C.6 · fbk ≥ 8 MPa"};
  const blocos::FaixaTaxaBloco baixa{0.04, 0.06, 0.05, "ABNT NBR 6136-2:2026 · C.6 · fbk < 8 MPa"};
  // An empty esperada means no band at all, which is the result for a strength that is missing,
  // zero, negative or not a number.
  const struct {
    std::optional<double> fbk;
    std::optional<blocos::FaixaTaxaBloco> esperada;
  } casos[] = {
      {8.0, alta},        {7.99, baixa},
      {20.0, alta},       {0.5, baixa},
      {std::nullopt, {}}, {0.0, {}},
      {-8.0, {}},         {std::numeric_limits<double>::quiet_NaN(), {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fbk ? *c.fbk : -999);
    EXPECT_EQ(blocos::faixa_taxa(c.fbk), c.esperada);
  }
  // The overload for form text trims spaces and reads a decimal comma; text that is no number
  // gives no band.
  EXPECT_EQ(blocos::faixa_taxa(QStringLiteral(" 8,0 ")), alta);
  EXPECT_EQ(blocos::faixa_taxa(QStringLiteral("6,5")), baixa);
  EXPECT_FALSE(blocos::faixa_taxa(QStringLiteral("abc")));
}

// ---- use class ------------------------------------------------------------------------------

TEST(ClasseAutomatica, ResistenciaELarguraArredondada) {
  // Strength alone does not decide. At 4.0 MPa a width of 90 mm gives C, although the strength
  // lies in the range of B-4, while 5.9 MPa at 190 mm does give B-4. Below 4 MPa the class is C
  // even at 190 mm.
  const struct {
    std::optional<double> fbk;
    std::optional<double> largura;
    const char* esperada;
  } casos[] = {
      // 139.6 rounds to 140; a half goes to the even neighbour (140.5 to 140, not 141).
      {8.0, 139.6, "A"},
      {7.9, 139.6, "B-6"},
      {4.0, 90.0, "C"},
      {5.9, 190.0, "B-4"},
      {3.9, 190.0, "C"},
      {8.0, 140.5, "A"},
      {8.0, 189.5, "A"},
      // No width counts as 0; no strength gives no class.
      {8.0, std::nullopt, "C"},
      {std::nullopt, 140.0, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << (c.fbk ? *c.fbk : -1) << " / " << c.largura.value_or(-1));
    EXPECT_EQ(texto(classe_automatica_bloco(c.fbk, c.largura)), c.esperada);
  }
}

TEST(ValidarClasse, ClasseResistenciaELargura) {
  // A width of 90 mm belongs to the families but is not admitted for A and B, so class A gets one
  // message there. A width of 100 mm is outside the families and class A gets both.
  const QString largura_fora = "largura nominal fora das famílias normativas";
  const QString a_e_b = "as classes A e B admitem larguras nominais de 140 mm ou 190 mm";
  // Messages come in a fixed order: strength, width family, then width for the class. Class A with
  // 7 MPa and 100 mm gets the three of them. A selected class is read without regard to case or
  // outer spaces, 139.6 mm passes as 140, and class C without a width draws no complaint.
  const struct {
    const char* classe;
    std::optional<double> fbk;
    std::optional<double> largura;
    QStringList esperado;
  } casos[] = {
      {"A", 8.0, 140.0, {}},
      {" b-4 ", 5.9, 190.0, {}},
      {"B-6", 7.99, 140.0, {}},
      {"C", 3.0, 90.0, {}},
      {"C", 3.0, std::nullopt, {}},
      {"B-4", 6.0, 140.0, {"a classe B-4 corresponde à faixa de 4,0 MPa a 5,9 MPa"}},
      {"B-4", 3.9, 140.0, {"a classe B-4 corresponde à faixa de 4,0 MPa a 5,9 MPa"}},
      {"B-6", 8.0, 140.0, {"a classe B-6 corresponde à faixa de 6,0 MPa a 7,9 MPa"}},
      {"A", 7.99, 140.0, {"a classe A exige resistência especificada mínima de 8 MPa"}},
      {"C", 2.9, 90.0, {"a classe C exige resistência especificada mínima de 3 MPa"}},
      {"A", 8.0, 90.0, {a_e_b}},
      {"A", 8.0, 100.0, {largura_fora, a_e_b}},
      {"C", 4.0, 100.0, {largura_fora}},
      {"A",
       7.0,
       100.0,
       {"a classe A exige resistência especificada mínima de 8 MPa", largura_fora, a_e_b}},
      {"A", 8.0, 139.6, {}},
      // An unknown class or a missing strength is the only message.
      {"", 8.0, 100.0, {"classe de uso não informada"}},
      {"D", std::nullopt, 100.0, {"classe de uso não informada"}},
      {"A", std::nullopt, 100.0, {"resistência especificada não informada"}},
      {"A", 0.0, 100.0, {"resistência especificada não informada"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message()
                 << c.classe << " " << c.fbk.value_or(-1) << " " << c.largura.value_or(-1));
    EXPECT_EQ(texto(blocos::validar_classe(c.classe, c.fbk, c.largura)), texto(c.esperado));
  }
}

// ---- fbk,est --------------------------------------------------------------------------------

TEST(FbkEst, SeisEOitoBlocos) {
  // Given out of order: the estimate sorts them.
  const auto seis = blocos::calcular_fbk_est({5.6, 5.0, 6.0, 5.2, 5.8, 5.4});
  // The reason is printed on failure, and the test stops because the values below mean nothing
  // without a result.
  ASSERT_TRUE(seis.disponivel) << texto(seis.motivo);
  EXPECT_EQ(seis.n, 6);
  // i is half of n for an even count, so 3 for six blocks.
  EXPECT_EQ(seis.i, 3);
  EXPECT_DOUBLE_EQ(seis.psi, 0.89);
  EXPECT_EQ(seis.valores_ordenados, (std::vector<double>{5.0, 5.2, 5.4, 5.6, 5.8, 6.0}));
  // The i - 1 smallest values, here two. Their mean is (5.0 + 5.2) / 2 = 5.1.
  EXPECT_EQ(seis.valores_somados, (std::vector<double>{5.0, 5.2}));
  EXPECT_DOUBLE_EQ(seis.media_parcial, 5.1);
  // The value at position i counted from 1 in the sorted list, so the third.
  EXPECT_DOUBLE_EQ(seis.fbi, 5.4);
  EXPECT_DOUBLE_EQ(seis.fb1, 5.0);
  // Twice the partial mean less fbi: 2 * 5.1 - 5.4 = 4.8.
  EXPECT_NEAR(seis.fbk_expressao, 4.8, 1e-12);
  // psi times the smallest value: 0.89 * 5.0 = 4.45. It is a floor for the estimate, so the larger
  // 4.8 is adopted.
  EXPECT_NEAR(seis.limite_psi, 4.45, 1e-12);
  EXPECT_NEAR(seis.fbk_adotado, 4.8, 1e-12);
  EXPECT_TRUE(seis.formula_resumida_n6);

  // Here the floor wins. The three smallest average 12.7 / 3 = 4.2333, so the expression gives 2 *
  // 4.2333 - 5.0 = 3.4667, below the limit of 3.72, and 3.72 is adopted.
  const auto oito = blocos::calcular_fbk_est({4.0, 4.1, 4.6, 5.0, 5.5, 6.0, 6.2, 6.4});
  ASSERT_TRUE(oito.disponivel);
  EXPECT_EQ(oito.i, 4);
  EXPECT_EQ(oito.valores_somados, (std::vector<double>{4.0, 4.1, 4.6}));
  EXPECT_DOUBLE_EQ(oito.fbi, 5.0);
  EXPECT_NEAR(oito.fbk_expressao, 3.4667, 1e-4);
  EXPECT_NEAR(oito.limite_psi, 3.72, 1e-12);
  EXPECT_NEAR(oito.fbk_adotado, 3.72, 1e-12);
  EXPECT_FALSE(oito.formula_resumida_n6);

  // Odd n: i = (n - 1) / 2; psi 18 is in the table though 17 is not.
  std::vector<std::optional<double>> sete{10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(blocos::calcular_fbk_est(sete).i, 3);
  EXPECT_DOUBLE_EQ(blocos::calcular_fbk_est(sete).psi, 0.91);
  // Parentheses matter: this is eighteen copies of 10.0, whereas braces would make a list of two
  // values.
  std::vector<std::optional<double>> dezoito(18, 10.0);
  EXPECT_DOUBLE_EQ(blocos::calcular_fbk_est(dezoito).psi, 1.04);
  EXPECT_EQ(blocos::calcular_fbk_est(dezoito).i, 9);
}

TEST(FbkEst, QuantidadesSemResultado) {
  // Two separate reasons for no result: fewer than six blocks, or a count that has no psi, such as
  // 17 and 19.
  const QString poucos = "São necessários pelo menos 6 blocos para calcular o fbk,est.";
  const QString sem_psi =
      "A ABNT NBR 6136-2:2026 não fornece Psi para esta quantidade de blocos. O Korva não "
      "interpola nem extrapola o coeficiente.";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* nome;
    // Entries may be missing or not a number, and n counts just the usable ones. The row with a
    // missing entry and a NaN beside five numbers gives n = 5 and is refused for having too few.
    std::vector<std::optional<double>> valores;
    int n;
    QString motivo;
  } casos[] = {
      {"cinco", {5, 6, 7, 8, 9}, 5, poucos},
      {"seis com dois que não são números", {5, 6, std::nullopt, 7, nan, 8, 9}, 5, poucos},
      {"nenhum", {}, 0, poucos},
      {"dezessete", std::vector<std::optional<double>>(17, 7.0), 17, sem_psi},
      {"dezenove", std::vector<std::optional<double>>(19, 7.0), 19, sem_psi},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = blocos::calcular_fbk_est(c.valores);
    EXPECT_FALSE(r.disponivel);
    EXPECT_EQ(r.n, c.n);
    // The sorted values are filled in even when no estimate is possible.
    EXPECT_EQ(static_cast<int>(r.valores_ordenados.size()), c.n);
    EXPECT_EQ(texto(r.motivo), texto(c.motivo));
  }
}

// ---- humidity -------------------------------------------------------------------------------

TEST(Umidade, FaixaPelaResistencia) {
  // The band depends on the strength: 20 to 60 % from 8 MPa up and 10 to 40 % below it, limits
  // included. The same readings 15, 18 and 19, with a mean of 17.33, are therefore too dry at 8.5
  // MPa and within the band at 7.0 MPa.
  const QString abaixo = "Umidade abaixo da faixa: ensaio inválido; executar contraprova.";
  const QString acima =
      "Umidade acima da faixa: validar somente se o fbk especificado for atendido.";
  const QString dentro = "Umidade dentro da faixa normativa.";
  const struct {
    const char* nome;
    std::optional<double> resistencia;
    std::vector<std::optional<double>> umidades;
    bool estufa;
    // Three outcomes, not two. Below the band is false, while above it, or with data missing, the
    // value is empty: nothing is decided yet.
    std::optional<bool> valido;
    // True for oven preparation, which is looked at first: it gives a valid result even with no
    // strength and no readings, or with readings that would otherwise be too low.
    bool facultativa;
    QString situacao;
  } casos[] = {
      {"8,5 MPa, média 17,33 abaixo de 20", 8.5, {15, 18, 19}, false, false, false, abaixo},
      {"7,0 MPa, mesma umidade entre 10 e 40", 7.0, {15, 18, 19}, false, true, false, dentro},
      {"8,5 MPa acima de 60", 8.5, {61, 62, 63}, false, std::nullopt, false, acima},
      {"7,0 MPa acima de 40", 7.0, {41, 40, 40}, false, std::nullopt, false, acima},
      {"limites fazem parte da faixa", 8.0, {20, 20, 20}, false, true, false, dentro},
      {"limite superior", 7.99, {40, 40, 40}, false, true, false, dentro},
      // 18.2, 18.9 and 22.9 average to 19.999999999999996 in binary: still 20 %.
      {"média no limite por arredondamento binário",
       8.5,
       {18.2, 18.9, 22.9},
       false,
       true,
       false,
       dentro},
      {"uma só umidade basta para a média",
       8.5,
       {std::nullopt, 30, std::nullopt},
       false,
       true,
       false,
       dentro},
      {"zero é uma leitura", 7.0, {0, 0, 0}, false, false, false, abaixo},
      {"estufa dispensa",
       8.5,
       {15, 18, 19},
       true,
       true,
       true,
       "Comprovação de umidade facultativa devido ao preparo em estufa."},
      {"estufa sem resultado",
       std::nullopt,
       {},
       true,
       true,
       true,
       "Comprovação de umidade facultativa devido ao preparo em estufa."},
      {"sem resultado",
       std::nullopt,
       {15, 18, 19},
       false,
       std::nullopt,
       false,
       "Resultado não informado."},
      {"sem umidade",
       8.5,
       {std::nullopt, std::nullopt, std::nullopt},
       false,
       std::nullopt,
       false,
       "Umidade não informada."},
  };
  // A humidity of 0 takes part in the mean, unlike a dimension of 0, which counts as not given.
  // That is why the row of zeros is reported as too low and not as missing.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const AvaliacaoUmidade a = blocos::validar_umidade(c.resistencia, c.umidades, c.estufa);
    EXPECT_EQ(a.valido, c.valido);
    EXPECT_EQ(a.facultativa, c.facultativa);
    EXPECT_EQ(texto(a.situacao), texto(c.situacao));
  }
  EXPECT_NEAR(*blocos::validar_umidade(8.5, {15, 18, 19}).media, 17.3333, 1e-4);
  // No readings leave the mean empty instead of dividing by zero.
  EXPECT_FALSE(blocos::validar_umidade(8.5, {}).media);
}

// ---- collection from the form ---------------------------------------------------------------

TEST(ColetaBloco, RegistroCompleto) {
  const auto r = coletar_dados_bloco(campos_completos());
  // Stops the test if the form was refused, since the record is dereferenced two lines further
  // down.
  ASSERT_TRUE(r.registro) << texto(r.erros);
  EXPECT_TRUE(r.erros.isEmpty());
  // Refers into r, so r has to stay alive as long as d is used.
  const DadosBloco& d = *r.registro;
  EXPECT_EQ(texto(d.classe_uso), "A");  // automatic: 8 MPa, mean width 140
  EXPECT_EQ(texto(d.amostra_tipo), "Prova");
  // Comparing the optional itself means a field left empty fails the check instead of being
  // dereferenced.
  EXPECT_EQ(d.comprimento_1_mm, 390.0);
  EXPECT_EQ(d.comprimento_2_mm, 391.0);
  EXPECT_EQ(d.largura_3_mm, 139.0);
  EXPECT_EQ(d.altura_2_mm, 190.0);
  EXPECT_DOUBLE_EQ(*d.comprimento_medio_mm, 390.0);
  EXPECT_DOUBLE_EQ(*d.largura_media_mm, 140.0);
  EXPECT_DOUBLE_EQ(*d.altura_media_mm, 190.0);
  EXPECT_DOUBLE_EQ(*d.area_bruta_mm2, 54600.0);
  // Empty nominal fields take the type's dimensions.
  EXPECT_EQ(d.comprimento_nominal_mm, 390.0);
  EXPECT_EQ(d.largura_nominal_mm, 140.0);
  EXPECT_EQ(d.altura_nominal_mm, 190.0);
  EXPECT_EQ(texto(d.regularizacao), "Pasta de cimento");
  EXPECT_EQ(texto(d.preparo), texto(AMBIENTE));
  EXPECT_FALSE(d.preparo_estufa);
  EXPECT_EQ(d.umidade_1_pct, 25.0);
  EXPECT_EQ(d.umidade_3_pct, 35.0);
  // At this stage the humidity is judged by the specified strength of 8 MPa, as no block has been
  // broken yet; the mean of 30 lies within 20 to 60.
  EXPECT_DOUBLE_EQ(*d.umidade_media_pct, 30.0);
  EXPECT_EQ(texto(d.validacao_umidade), "Umidade dentro da faixa normativa.");
  EXPECT_EQ(texto(d.inspecao_visual), "Conforme");
  EXPECT_EQ(texto(d.referencia_norma), "ABNT NBR 6136-1:2026 / ABNT NBR 6136-2:2026");
  EXPECT_TRUE(d.dados_avancados_completos);
}

TEST(ColetaBloco, SelecoesENominaisInformados) {
  auto c = campos_completos();
  c.tipo_amostra = "Bloco 19";
  // A class chosen on the form is kept instead of the automatic one, provided it fits: 6,5 lies in
  // the range of B-6.
  c.classe = "B-6";
  c.resistencia_especificada = "6,5";
  c.amostra = "Contraprova";
  c.comprimento_nominal_mm = "0";  // 0 is "not given"
  c.largura_nominal_mm = "190,0";
  // Unreadable text is treated like an empty field, so the height of the type, 190, is used and no
  // error is raised.
  c.altura_nominal_mm = "abc";
  c.largura_mm = {"190", "190", "190"};
  const auto r = coletar_dados_bloco(c);
  ASSERT_TRUE(r.registro) << texto(r.erros);
  EXPECT_EQ(texto(r.registro->classe_uso), "B-6");
  EXPECT_EQ(texto(r.registro->amostra_tipo), "Contraprova");
  EXPECT_EQ(r.registro->comprimento_nominal_mm, 390.0);
  EXPECT_EQ(r.registro->largura_nominal_mm, 190.0);
  EXPECT_EQ(r.registro->altura_nominal_mm, 190.0);
}

TEST(ColetaBloco, Falhas) {
  using B = CampoBloco;
  // Measurements are marked by group: one bad reading marks its three fields, because the message
  // asks for the three together.
  const std::vector<CampoBloco> comprimentos{B::Comprimento1, B::Comprimento2, B::Comprimento3};
  const std::vector<CampoBloco> larguras{B::Largura1, B::Largura2, B::Largura3};
  const std::vector<CampoBloco> alturas{B::Altura1, B::Altura2, B::Altura3};
  // The first list is taken by value, so the shared groups stay as they are. Order matters, since
  // the marked fields are compared as a sequence.
  const auto juntos = [](std::vector<CampoBloco> a, const std::vector<CampoBloco>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* nome;
    // Receives a complete form and spoils it, so the messages expected in a row come from that
    // row's changes alone.
    std::function<void(CamposBloco&)> alterar;
    QStringList erros;
    std::vector<CampoBloco> campos;  // what the form marks
  } casos[] = {
      {"leituras faltando ou não positivas",
       [](CamposBloco& c) {
         // Only the second length is missing here, yet the three length fields are expected to be
         // marked.
         c.comprimento_mm[1] = "";
         c.altura_mm = {"190", "0", "-1"};
       },
       {"Informe as três medições de comprimento do bloco.",
        "Informe as três medições de altura do bloco."},
       juntos(comprimentos, alturas)},
      {"nenhuma leitura",
       [](CamposBloco& c) {
         c.comprimento_mm = {};
         c.largura_mm = {"abc", "140", "140"};
         c.altura_mm = {};
       },
       {"Informe as três medições de comprimento do bloco.",
        "Informe as três medições de largura do bloco.",
        "Informe as três medições de altura do bloco."},
       juntos(juntos(comprimentos, larguras), alturas)},
      {"classe selecionada contra a resistência",
       [](CamposBloco& c) {
         // The message concerns a mismatch between two fields, either of which could be the wrong
         // one, so both are marked.
         c.classe = "B-4";
         c.resistencia_especificada = "6";
       },
       {"a classe B-4 corresponde à faixa de 4,0 MPa a 5,9 MPa"},
       {B::Classe, B::ResistenciaEspecificada}},
      {"classe A com largura nominal 90",
       [](CamposBloco& c) {
         c.classe = "A";
         // The measured widths still average 140, so this error shows that a selected class is
         // checked against the nominal width and not the readings.
         c.largura_nominal_mm = "90";
       },
       {"as classes A e B admitem larguras nominais de 140 mm ou 190 mm"},
       {B::Classe, B::LarguraNominal}},
      {"largura nominal fora das famílias",
       [](CamposBloco& c) {
         // Class C keeps this to one message; class A or B would add the one on admitted widths.
         c.classe = "C";
         c.largura_nominal_mm = "100";
       },
       {"largura nominal fora das famílias normativas"},
       {B::LarguraNominal}},
      {"sem resistência nem classe",
       [](CamposBloco& c) { c.resistencia_especificada = ""; },
       {"classe de uso não informada"},
       {B::Classe}},
      {"classe selecionada sem resistência",
       [](CamposBloco& c) {
         c.classe = "B-6";
         c.resistencia_especificada = "abc";
       },
       {"resistência especificada não informada"},
       {B::ResistenciaEspecificada}},
      {"estufa com argamassa",
       [](CamposBloco& c) {
         // Oven preparation goes only with "Retífica", so any other choice marks both fields.
         c.preparo = ESTUFA;
         c.regularizacao = "Argamassa";
       },
       {"O preparo em estufa somente pode ser usado com regularização por retífica."},
       {B::Preparo, B::Regularizacao}},
      {"classe e estufa na mesma mensagem",
       [](CamposBloco& c) {
         // A class error does not end the checks: both messages come back at once, class first,
         // with the marked fields in the same order.
         c.classe = "A";
         c.resistencia_especificada = "7";
         c.preparo = ESTUFA;
         c.regularizacao = "Pasta de cimento";
       },
       {"a classe A exige resistência especificada mínima de 8 MPa",
        "O preparo em estufa somente pode ser usado com regularização por retífica."},
       {B::Classe, B::ResistenciaEspecificada, B::Preparo, B::Regularizacao}},
      {"estufa sem regularização",
       [](CamposBloco& c) {
         // An empty facing is reported as missing, not as a clash with the oven. The absent
         // humidities raise no message, since the oven makes them optional.
         c.preparo = ESTUFA;
         c.regularizacao = "";
         c.umidades_pct = {};
       },
       {"selecione a regularização das faces"},
       {B::Regularizacao}},
      {"sem preparo nem umidades",
       [](CamposBloco& c) {
         // Without a preparation the humidities are still required. Each missing one has its own
         // message and its own mark, unlike the dimensions, and the third, 20, is accepted.
         c.preparo = "";
         c.umidades_pct = {"", "abc", "20"};
       },
       {"selecione o preparo dos blocos", "informe a umidade do bloco 1",
        "informe a umidade do bloco 2"},
       {B::Preparo, B::Umidade1, B::Umidade2}},
      {"sem a terceira umidade",
       [](CamposBloco& c) { c.umidades_pct[2] = ""; },
       {"informe a umidade do bloco 3"},
       {B::Umidade3}},
      {"tipo sem dimensões nominais",
       [](CamposBloco& c) { c.tipo_amostra = "Prisma"; },
       {"complete o campo normativo: comprimento_nominal_mm",
        "complete o campo normativo: largura_nominal_mm",
        "complete o campo normativo: altura_nominal_mm"},
       {B::ComprimentoNominal, B::LarguraNominal, B::AlturaNominal}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A fresh form for each row, so changes do not pile up from one row to the next.
    auto c = campos_completos();
    caso.alterar(c);
    const auto r = coletar_dados_bloco(c);
    EXPECT_FALSE(r.registro);
    EXPECT_EQ(texto(r.erros), texto(caso.erros));
    EXPECT_EQ(r.campos, caso.campos);
  }
  // The other side of the rule: a form that is accepted marks no field.
  EXPECT_TRUE(coletar_dados_bloco(campos_completos()).campos.empty());
}

// The one combination in which the humidities may be left out and the record still counts as
// complete.
TEST(ColetaBloco, EstufaComRetificaDispensaUmidades) {
  auto c = campos_completos();
  c.preparo = ESTUFA;
  c.regularizacao = "Retífica";
  c.umidades_pct = {};
  const auto r = coletar_dados_bloco(c);
  ASSERT_TRUE(r.registro) << texto(r.erros);
  EXPECT_TRUE(r.registro->preparo_estufa);
  EXPECT_FALSE(r.registro->umidade_1_pct);
  EXPECT_FALSE(r.registro->umidade_media_pct);
  EXPECT_EQ(texto(r.registro->validacao_umidade),
            "Comprovação de umidade facultativa devido ao preparo em estufa.");
  EXPECT_TRUE(r.registro->dados_avancados_completos);
}

TEST(ColetaBloco, ModoRapidoDevolveRegistroIncompleto) {
  auto c = campos_completos();
  // The same empty preparation is an error in the test of failures above. In this mode the record
  // is returned anyway, with the flag recording that it is not complete.
  c.modo_ensaio = "rapido";
  c.preparo = "";
  const auto r = coletar_dados_bloco(c);
  ASSERT_TRUE(r.registro) << texto(r.erros);
  EXPECT_FALSE(r.registro->dados_avancados_completos);
}

// ---- live summary ---------------------------------------------------------------------------

TEST(ResumoBloco, MediasEAreaBruta) {
  auto c = campos_completos();
  c.classe = "";
  const auto r = resumo_bloco(c);
  // The means are shown with a decimal point, while the summary line below uses a decimal comma;
  // the two formats are checked as they are.
  EXPECT_EQ(texto(r.media_comprimento), "390.0 mm");
  EXPECT_EQ(texto(r.media_largura), "140.0 mm");
  EXPECT_EQ(texto(r.media_altura), "190.0 mm");
  // The class is the automatic one, worked out from 8 MPa and the mean width of 140 mm. The area
  // is given in both units: 54600 / 10000 = 5,46000 dm².
  EXPECT_EQ(texto(r.linha.texto),
            "Classe A  ·  área bruta 54600,0 mm² (5,46000 dm²)  ·  C × L × H: 390,0 × 140,0 × "
            "190,0 mm");
  EXPECT_EQ(texto(r.linha.cor), COR_VERDE);

  // No strength and no selection: no class; the height is not needed for the area.
  c.resistencia_especificada = "";
  // Two heights remain, but a mean needs three, so a dash is shown in its place.
  c.altura_mm[2] = "";
  const auto sem_classe = resumo_bloco(c);
  EXPECT_EQ(texto(sem_classe.media_altura), "-");
  EXPECT_EQ(texto(sem_classe.linha.texto),
            "Classe -  ·  área bruta 54600,0 mm² (5,46000 dm²)  ·  C × L × H: 390,0 × 140,0 × - "
            "mm");

  // Builds on the changes already made to c. A width of 0 counts as missing, so there is no mean
  // width and no area, and the line turns into an instruction in yellow.
  c.largura_mm[0] = "0";
  const auto sem_area = resumo_bloco(c);
  EXPECT_EQ(texto(sem_area.media_largura), "-");
  EXPECT_EQ(texto(sem_area.linha.texto),
            "Informe as três medições de comprimento, largura e altura.");
  EXPECT_EQ(texto(sem_area.linha.cor), COR_AMARELO);
}

// ---- completeness, stored form, assessment at saving ----------------------------------------

TEST(Completude, SobreRegistroGravado) {
  Json linha = blocos::bloco_para_json(*coletar_dados_bloco(campos_completos()).registro);
  EXPECT_TRUE(blocos::dados_tecnicos_completos(linha).completo);

  // An empty text, a null and an absent key are three different ways to be missing, and each must
  // be noticed.
  linha["regularizacao"] = "";
  linha["umidade_2_pct"] = nullptr;
  linha.erase("area_bruta_mm2");
  linha["altura_1_mm"] = 0.0;  // a number, even 0, is present
  auto c = blocos::dados_tecnicos_completos(linha);
  EXPECT_FALSE(c.completo);
  // The order is that of the check's own list of fields, not the order of the edits above.
  EXPECT_EQ(texto(c.ausentes), "regularizacao | area_bruta_mm2 | umidade_2_pct");

  // With the oven flag on, the null humidity stops being required; the other two gaps remain.
  linha["preparo_estufa"] = 1;  // as a stored row holds it
  c = blocos::dados_tecnicos_completos(linha);
  EXPECT_EQ(texto(c.ausentes), "regularizacao | area_bruta_mm2");

  // A null JSON value is accepted and simply lacks each of the nineteen required fields.
  EXPECT_EQ(blocos::dados_tecnicos_completos(Json()).ausentes.size(), 19);
}

TEST(RegistroBloco, IdaEVoltaPeloMapeamento) {
  DadosBloco d = *coletar_dados_bloco(campos_completos()).registro;
  // Leaves one empty value in the record, so the round trip also covers a null.
  d.umidade_2_pct.reset();
  const Json j = blocos::bloco_para_json(d);
  // Key order is part of the stored form. Sorted by name, altura_1_mm would come before
  // classe_uso.
  EXPECT_EQ(j.begin().key(), "classe_uso");
  // The count includes the empty humidity: a field without a value is written as null, not left
  // out.
  EXPECT_EQ(j.size(), 29u);
  EXPECT_TRUE(j.at("umidade_2_pct").is_null());
  EXPECT_EQ(j.at("inspecao_visual"), "Conforme");
  EXPECT_EQ(blocos::bloco_para_json(blocos::bloco_de_json(j)), j);

  // A row read back from storage: flags as 0/1, numbers as text.
  const Json linha = {{"preparo_estufa", 1},
                      {"dados_avancados_completos", 0},
                      {"area_bruta_mm2", "54600,5"},
                      {"classe_uso", nullptr}};
  // Reading is more lenient than writing: 0 and 1 serve as flags, "54600,5" is read as 54600.5,
  // and a null text becomes an empty string.
  const DadosBloco lido = blocos::bloco_de_json(linha);
  EXPECT_TRUE(lido.preparo_estufa);
  EXPECT_FALSE(lido.dados_avancados_completos);
  EXPECT_EQ(lido.area_bruta_mm2, 54600.5);
  EXPECT_TRUE(lido.classe_uso.isEmpty());
}

TEST(RegistroBloco, UmidadeReavaliadaComOResultadoMedido) {
  auto c = campos_completos();
  // Class B-6 covers 6,0 to 7,9 MPa, so it agrees with the specified 7 and the form is accepted.
  c.classe = "B-6";
  c.resistencia_especificada = "7";
  c.umidades_pct = {"15", "18", "19"};
  const DadosBloco antes = *coletar_dados_bloco(c).registro;
  EXPECT_EQ(texto(antes.validacao_umidade), "Umidade dentro da faixa normativa.");

  // The measured 8.5 MPa replaces the specified 7 as the basis, which moves the band from 10 to 40
  // up to 20 to 60. The mean of 17.33 was inside the first and is below the second.
  const DadosBloco depois = blocos::reavaliar_umidade(antes, 8.5);
  EXPECT_EQ(texto(depois.validacao_umidade),
            "Umidade abaixo da faixa: ensaio inválido; executar contraprova.");
  EXPECT_NEAR(*depois.umidade_media_pct, 17.3333, 1e-4);
  // Completeness is about data being present, not about passing: humidity that makes the test
  // invalid does not clear the flag.
  EXPECT_TRUE(depois.dados_avancados_completos);
  EXPECT_EQ(depois.area_bruta_mm2, antes.area_bruta_mm2);

  // Completeness only ever goes down at saving.
  DadosBloco incompleto = antes;
  // The data are all there, yet the flag is not raised again, so a record saved as incomplete
  // keeps that mark.
  incompleto.dados_avancados_completos = false;
  EXPECT_FALSE(blocos::reavaliar_umidade(incompleto, 8.5).dados_avancados_completos);
  DadosBloco sem_umidade = antes;
  // Here the flag was true, and it drops because a required reading is gone by the time of the new
  // assessment.
  sem_umidade.umidade_3_pct.reset();
  EXPECT_FALSE(blocos::reavaliar_umidade(sem_umidade, 8.5).dados_avancados_completos);
}

}  // namespace
}  // namespace korva
