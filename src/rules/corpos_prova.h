#pragma once
// Rules of ABNT NBR 5739:2018 for cylindrical concrete specimens ("CP 5x10", "CP 10x20",
// "CP 15x30"): nominal dimensions, the dimensional record of one specimen, cross-sectional area,
// the h/d ratio with its correction factor, and whether the technical data are complete enough
// for a technical report. Pure functions: they never throw; bad input gives absent values.
//
// The module's names live in `korva::corpos_prova` because the paving-block and masonry-block
// rules have functions of the same names (`dados_tecnicos_completos`, ...).
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "base/arquivo_json.h"
#include "base/dados_ensaio.h"

namespace korva::corpos_prova {

inline const QString REFERENCIA_NORMA = QStringLiteral("ABNT NBR 5739:2018");

struct DimensoesNominais {
  std::string_view tipo;
  double diametro_mm;
  double altura_mm;
};

inline constexpr std::array<DimensoesNominais, 3> DIMENSOES_NOMINAIS{{
    {"CP 5x10", 50.0, 100.0},
    {"CP 10x20", 100.0, 200.0},
    {"CP 15x30", 150.0, 300.0},
}};

// End-preparation and testing-machine class options, in the order the form offers them.
inline const QStringList PREPARACOES_EXTREMIDADES{
    QStringLiteral("Retificação"),
    QStringLiteral("Capeamento com enxofre"),
    QStringLiteral("Capeamento com pasta ou argamassa"),
    QStringLiteral("Sistema não aderente"),
    QStringLiteral("Outro método permitido"),
};
inline const QStringList CLASSES_MAQUINA{QStringLiteral("0,5"), QStringLiteral("1"),
                                         QStringLiteral("2")};

struct PontoHd {
  double relacao;
  double fator;
};

// h/d correction table, ascending. Between points the factor is interpolated linearly; from 1.94
// up to 2.06 it is exactly 1.00; outside 1.00..2.06 there is no factor.
inline constexpr std::array<PontoHd, 6> FATORES_HD{{
    {1.00, 0.87},
    {1.25, 0.93},
    {1.50, 0.96},
    {1.75, 0.98},
    {1.94, 1.00},
    {2.06, 1.00},
}};

// Numbers are read by `ler_numero` (base/numeros.h): zero and negatives are numbers here, the
// callers decide what a non-positive measure means.

// (diameter, height) in mm of a cylinder type (the text is trimmed), or absent for any other text.
std::optional<DimensoesNominais> dimensoes_nominais(const QString& tipo_amostra);

// (d1 + d2) / 2; absent when either is absent or not greater than 0.
std::optional<double> diametro_medio_mm(std::optional<double> diametro_1_mm,
                                        std::optional<double> diametro_2_mm);
// pi * d² / 4 in mm²; absent when d is absent or not greater than 0.
std::optional<double> area_mm2(std::optional<double> diametro_mm);
// h / d; absent when either is absent or not greater than 0.
std::optional<double> relacao_hd(std::optional<double> altura_mm,
                                 std::optional<double> diametro_mm);
// Correction factor for an h/d ratio; absent outside 1.00..2.06 or for an absent ratio.
std::optional<double> fator_correcao_hd(std::optional<double> relacao);

// The dimensional part of the cylinder record (diameters, mean, measured height, calculation
// dimensions, area, h/d, factor, origin, `medidas_informadas`, `valido`). Measured dimensions are
// used when the mean diameter exists and the height is above 0; otherwise the type's nominal ones.
// Absent when neither is available. The other fields are left at their defaults.
std::optional<DadosCp> dados_dimensionais(const QString& tipo_amostra,
                                          std::optional<double> diametro_1_mm = std::nullopt,
                                          std::optional<double> diametro_2_mm = std::nullopt,
                                          std::optional<double> altura_mm = std::nullopt);

// force (N) / area (mm²) * factor, in MPa; absent when the force is absent, the area is absent or
// not above 0, or the factor is absent.
std::optional<double> resistencia_mpa(std::optional<double> forca_n,
                                      std::optional<double> area_calculo_mm2,
                                      std::optional<double> fator_hd = 1.0);

struct Completude {
  bool completo = false;
  QStringList ausentes;  // key names, in the order of the required keys
};
// Whether the record carries everything a technical report needs: both measured diameters, their
// mean, the measured height, h/d, its factor, the end preparation and the machine class, and a
// valid factor. The missing list is filled whether complete or not.
Completude dados_tecnicos_completos(const DadosCp& dados);

// The record as a mapping with the record's key names (the columns of its table); absent numbers
// are null. And back: numbers may arrive as numbers or texts, flags as booleans or 0/1; a missing
// `valido` counts as valid.
Json cp_para_json(const DadosCp& dados);
DadosCp cp_de_json(const Json& dados);

}  // namespace korva::corpos_prova

namespace korva {

// The cylinder section of the new-test form, as typed or selected there.
struct CamposCp {
  QString diametro_1_mm;            // "Diâmetro 1 (mm)"
  QString diametro_2_mm;            // "Diâmetro 2 (mm)"
  QString altura_mm;                // "Altura (mm)"
  QString preparacao_extremidades;  // "Preparação das extremidades"
  QString classe_maquina;           // "Classe da máquina"
  QString tipo_ruptura;             // "Tipo de ruptura · opcional"
  QString exemplar;                 // "Nº do exemplar" of the statistical-control section
  QString tipo_amostra;             // selected test type
  QString modo_ensaio;              // "rapido" or "avancado"
};

// The fields of the cylinder section a failed collection can name, in the section's order.
enum class CampoCp { Diametro1, Diametro2, Altura, Preparacao, ClasseMaquina };
inline constexpr CampoCp CAMPOS_CP[] = {CampoCp::Diametro1, CampoCp::Diametro2, CampoCp::Altura,
                                        CampoCp::Preparacao, CampoCp::ClasseMaquina};

// Either the record (and no errors) or no record and the messages to show together, in order,
// with the fields they are about (each once, in the order the messages name them).
struct ColetaCp {
  std::optional<DadosCp> registro;
  QStringList erros;
  std::vector<CampoCp> campos{};
};

// Turns the form's cylinder section into the `cp` record of the test record. Never throws and
// never touches the form.
ColetaCp coletar_dados_cp(const CamposCp& campos);

}  // namespace korva
