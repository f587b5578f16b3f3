/*
 * Pins down how a load in tf becomes a stress in MPa, how numbers are read from text, JSON and
 * optionals and written for the screen, and when a reading of the N1500 may be used for a test.
 * Most checks run over tables whose rows pair an input with the exact result, so a new rule is
 * usually a new row. The tests share no state: records and snapshots are built inside each one.
 * Many rows cover zero, blank or unreadable input, where the fallback matters most.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "run/conversoes.h"
#include "run/impressao_teste.h"

namespace korva {
namespace {

// std::nullopt means the value was not measured, while 0.0 is a recorded zero; the table expects
// both to fall back, the area to the nominal one and the factor to 1.
DadosEnsaio com_cp(std::optional<double> area, std::optional<double> fator) {
  DadosEnsaio d;
  d.cp = DadosCp{area, fator};
  return d;
}

TEST(Conversoes, TensaoPorTipoAreaEFator) {
  DadosEnsaio vazio;
  DadosEnsaio bloco;
  bloco.bloco.emplace().area_bruta_mm2 = 39000.0;
  DadosEnsaio bloco_sem_area;
  bloco_sem_area.bloco.emplace().area_bruta_mm2 = 0.0;
  DadosEnsaio paver;
  paver.paver_diametro_placa_mm = 100.0;
  paver.paver_fator_p = 0.95;
  DadosEnsaio paver_zero;
  paver_zero.paver_diametro_placa_mm = 0.0;
  paver_zero.paver_fator_p = 0.0;

  // With no usable plate diameter a paver is computed on an 85 mm plate: about 5674.5 mm², so 10
  // tf, or 98066.5 N, give some 17.28 MPa. Nominal areas are in dm² and go with 0.980665, measured
  // ones in mm² and go with 9806.65.
  const double area_85 = M_PI * 85.0 * 85.0 / 4.0;
  struct Caso {
    const char* nome;
    QString tipo;
    DadosEnsaio dados;
    double base;
    double corrigida;
  } casos[] = {
      // The lab's nominal 0.785 dm², not pi/4.
      {"CP 10x20 nominal", "CP 10x20", vazio, 12.492547770700637, 12.492547770700637},
      {"CP medido com fator", "CP 10x20", com_cp(7854.0, 0.96), 10 * 9806.65 / 7854.0,
       10 * 9806.65 / 7854.0 * 0.96},
      {"CP fator zero vale 1", "CP 15x30", com_cp(std::nullopt, 0.0),
       10 * 0.980665 / (M_PI * 0.5625), 10 * 0.980665 / (M_PI * 0.5625)},
      {"CP area zero usa nominal", "CP 5x10", com_cp(0.0, std::nullopt),
       10 * 0.980665 / (M_PI * 0.0625), 10 * 0.980665 / (M_PI * 0.0625)},
      {"bloco medido", "Bloco 14", bloco, 10 * 9806.65 / 39000.0, 10 * 9806.65 / 39000.0},
      {"bloco sem area usa nominal", "Bloco 19", bloco_sem_area, 10 * 0.980665 / 7.41,
       10 * 0.980665 / 7.41},
      // A cylinder factor left in the record does not apply to a block.
      {"bloco ignora fator de CP", "Bloco 9", com_cp(1000.0, 0.5), 10 * 0.980665 / 3.41,
       10 * 0.980665 / 3.41},
      {"piso placa padrao", "Piso intertravado", vazio, 10 * 9806.65 / area_85,
       10 * 9806.65 / area_85},
      {"piso placa zero e fator zero", "Piso intertravado", paver_zero, 10 * 9806.65 / area_85,
       10 * 9806.65 / area_85},
      {"piso placa 100 com fator p", "Piso intertravado", paver, 10 * 9806.65 / (M_PI * 2500.0),
       10 * 9806.65 / (M_PI * 2500.0) * 0.95},
      {"sem tipo", "", com_cp(7854.0, 0.9), 0.0, 0.0},
      {"tipo desconhecido", "Prisma", vazio, 0.0, 0.0},
  };
  // The base stress leaves the factor out and the corrected one applies it: 98066.5 N over 7854
  // mm² is about 12.486 MPa, and the factor 0.96 brings it to about 11.987. A missing or unknown
  // type gives 0 for both.
  for (const auto& c : casos) {
    EXPECT_NEAR(calcular_mpa_base(10.0, c.tipo, c.dados), c.base, 1e-9) << c.nome;
    EXPECT_NEAR(calcular_mpa(10.0, c.tipo, c.dados), c.corrigida, 1e-9) << c.nome;
  }
  EXPECT_DOUBLE_EQ(calcular_kn(12.35), 12.35 * 9.80665);
}

TEST(Conversoes, NumerosDeTextoETela) {
  // Comma and dot both serve as the decimal mark. Zero counts as no value, like blank text, nan
  // and inf, but a negative number passes through, so the sign is left to the caller.
  struct Caso {
    QString texto;
    std::optional<double> esperado;
  } casos[] = {{"12,5", 12.5},        {" 7.25 ", 7.25},        {"", std::nullopt},
               {"   ", std::nullopt}, {"0", std::nullopt},     {"0,0", std::nullopt},
               {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"nan", std::nullopt},
               {"inf", std::nullopt}, {"-3,5", -3.5}};
  for (const auto& c : casos)
    EXPECT_EQ(converter_float(c.texto), c.esperado) << c.texto.toStdString();
  // The overload for optionals keeps the same rule that zero is no value.
  EXPECT_EQ(converter_float(std::optional<double>(0.0)), std::nullopt);
  EXPECT_EQ(converter_float(std::optional<double>(2.5)), 2.5);
  EXPECT_EQ(converter_float_json(Json("3,5")), 3.5);
  EXPECT_EQ(converter_float_json(Json(4)), 4.0);
  EXPECT_EQ(converter_float_json(Json(nullptr)), std::nullopt);

  // Missing, NaN and unreadable values share the dash, so the screen does not show "nan" or an
  // empty field.
  EXPECT_EQ(valor_tela(std::nullopt), "-");
  EXPECT_EQ(valor_tela(std::optional<double>(NAN)), "-");
  EXPECT_EQ(valor_tela(12.345, 2, "MPa"), "12,35 MPa");
  EXPECT_EQ(valor_tela(0.125, 2, "tf"), "0,12 tf");  // a tie rounds to even, as the reports do
  EXPECT_EQ(valor_tela(3.0, 1), "3,0");
  EXPECT_EQ(valor_tela(QStringLiteral("7,5"), 1, "kN"), "7,5 kN");
  EXPECT_EQ(valor_tela(QStringLiteral("x")), "-");

  EXPECT_EQ(texto_seguro("  Obra A "), "Obra A");
  EXPECT_EQ(texto_seguro("   "), "-");
  EXPECT_EQ(texto_seguro(QString()), "-");
}

TEST(Conversoes, CasasDecimaisEFormatoDaCarga) {
  // The setting is held between 0 and 3 and fractions are cut, so 1.9 gives 1. Unlike in
  // converter_float, a zero is a real answer here, even as the text "0"; what cannot be read gives
  // 2.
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

  EXPECT_EQ(formatar_carga_tf(12.35, 2), "12,35 tf");
  EXPECT_EQ(formatar_carga_tf(0.0, 2), "0,00 tf");
  EXPECT_EQ(formatar_carga_tf(12.35, 0), "12 tf");
  // The formatter limits the decimals itself: a request for 9 prints 3.
  EXPECT_EQ(formatar_carga_tf(12.35, 9), "12,350 tf");
}

TEST(Conversoes, ValidacaoDoSnapshot) {
  // A snapshot that passes, sampled at 100.0. Each case breaks at most one thing in it, so the
  // reason returned can come from that change alone.
  auto bom = [] {
    SnapshotN1500 s;
    s.online = true;
    s.erro = "";
    s.valor_tf = 1.0;
    s.sample_time = 100.0;
    s.seq = 4;
    return s;
  };
  struct Caso {
    const char* nome;
    std::function<void(SnapshotN1500&)> mudar;
    double agora;
    bool ok;
    QString motivo;
  } casos[] = {
      {"em dia", [](SnapshotN1500&) {}, 101.5, true, ""},
      {"offline com erro",
       [](SnapshotN1500& s) {
         s.online = false;
         s.erro = "  Porta fechada. ";
       },
       100.0, false, "Porta fechada."},
      {"offline sem erro",
       [](SnapshotN1500& s) {
         s.online = false;
         s.erro = " ";
       },
       100.0, false, "N1500 offline."},
      {"sem carga", [](SnapshotN1500& s) { s.valor_tf.reset(); }, 100.0, false,
       "N1500 online, mas ainda sem leitura válida de carga."},
      {"sem tempo", [](SnapshotN1500& s) { s.sample_time.reset(); }, 100.0, false,
       "N1500 online, mas a leitura ainda não possui referência de tempo."},
      {"tempo invalido", [](SnapshotN1500& s) { s.sample_time = NAN; }, 100.0, false,
       "Não foi possível validar a idade da leitura do N1500."},
      {"velha", [](SnapshotN1500&) {}, 102.3, false,
       "A última leitura do N1500 está desatualizada (2.3 s)."},
      {"no limite", [](SnapshotN1500&) {}, 101.5, true, ""},
  };
  // The age is `agora` less the sample time: 101.5 gives 1.5 s and passes, 102.3 gives 2.3 s and
  // is refused with the age in the message. A driver error is trimmed before it is shown, and a
  // blank one is replaced by a general text.
  for (const auto& c : casos) {
    SnapshotN1500 s = bom();
    c.mudar(s);
    const auto v = validar_snapshot_hardware_para_ensaio(s, c.agora);
    EXPECT_EQ(v.ok, c.ok) << c.nome;
    EXPECT_EQ(v.motivo, c.motivo) << c.nome;
  }
}

}  // namespace
}  // namespace korva
