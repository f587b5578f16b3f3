#pragma once
// Rules of ABNT NBR 6136-1:2026 and 6136-2:2026 for hollow concrete masonry blocks ("Bloco 9",
// "Bloco 14", "Bloco 19"): gross area from three readings of each dimension (voids are not
// deducted), the loading-rate band by specified strength, the use-class check, the characteristic
// strength estimate fbk,est, the humidity check and the completeness of the technical data.
// Pure functions: they never throw; bad input gives absent values, unavailable results with a
// reason, or lists of messages.
//
// The module's names live in `korva::blocos` because the cylinder and paving-block rules have
// functions of the same names (`dados_tecnicos_completos`, ...). The pieces the new-test
// form calls (collection, live summary, automatic class) are in `korva` below.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "base/arquivo_json.h"
#include "base/dados_ensaio.h"
#include "base/paleta.h"

namespace korva::blocos {

inline const QString REFERENCIA_NORMA =
    QStringLiteral("ABNT NBR 6136-1:2026 / ABNT NBR 6136-2:2026");

struct DimensoesNominais {
  std::string_view tipo;
  double largura_mm;
  double altura_mm;
  double comprimento_mm;
};

inline constexpr std::array<DimensoesNominais, 3> PREDEFINICOES{{
    {"Bloco 9", 90.0, 190.0, 390.0},
    {"Bloco 14", 140.0, 190.0, 390.0},
    {"Bloco 19", 190.0, 190.0, 390.0},
}};

// Use classes, face regularisations and preparations, in the order the form offers them.
inline const QStringList CLASSES{QStringLiteral("A"), QStringLiteral("B-4"), QStringLiteral("B-6"),
                                 QStringLiteral("C")};
inline const QStringList REGULARIZACOES{QStringLiteral("Pasta de cimento"),
                                        QStringLiteral("Argamassa"), QStringLiteral("Retífica")};
inline const QStringList PREPAROS{QStringLiteral("72 h em ambiente controlado"),
                                  QStringLiteral("24 h em estufa a 40 ± 2 °C")};

// Nominal widths of the standard's block families, in mm.
inline constexpr std::array<int, 5> LARGURAS_NORMATIVAS_MM{65, 90, 115, 140, 190};

struct PsiAmostra {
  int n;
  double psi;
};
// Coefficient psi by number of blocks. The standard gives none for 17 or above 18, and none is
// made up here.
inline constexpr std::array<PsiAmostra, 12> PSI_AMOSTRA{{
    {6, 0.89},
    {7, 0.91},
    {8, 0.93},
    {9, 0.94},
    {10, 0.96},
    {11, 0.97},
    {12, 0.98},
    {13, 0.99},
    {14, 1.00},
    {15, 1.01},
    {16, 1.02},
    {18, 1.04},
}};

// Numbers are read by `ler_numero` (base/numeros.h): zero and negatives are numbers, a humidity
// of 0 % is a reading, and each caller decides what non-positive means.

// Nominal dimensions of a block type (the text is trimmed), or absent for any other text.
std::optional<DimensoesNominais> predefinicao(const QString& tipo_amostra);

// Mean of the values that are numbers above 0; absent when there is none, and with `exigir_tres`
// absent unless exactly three such values exist.
std::optional<double> media_medicoes(const std::vector<std::optional<double>>& valores,
                                     bool exigir_tres = false);
std::optional<double> media_medicoes(const QStringList& valores, bool exigir_tres = false);

// Mean length × mean width (voids not deducted); absent when either is absent or not above 0.
std::optional<double> area_bruta_mm2(std::optional<double> comprimento_mm,
                                     std::optional<double> largura_mm);
std::optional<double> area_bruta_dm2(std::optional<double> comprimento_mm,
                                     std::optional<double> largura_mm);

struct FaixaTaxaBloco {
  double min = 0.0;   // MPa/s
  double max = 0.0;   // MPa/s
  double alvo = 0.0;  // MPa/s
  QString referencia;
  bool operator==(const FaixaTaxaBloco&) const = default;
};
// The loading-rate band by specified strength: 0.12..0.18 MPa/s from 8 MPa up, 0.04..0.06 below;
// absent when the strength is absent or not above 0. The loading-rate monitor takes its block
// band from here.
std::optional<FaixaTaxaBloco> faixa_taxa(std::optional<double> resistencia_especificada_mpa);
std::optional<FaixaTaxaBloco> faixa_taxa(const QString& resistencia_especificada_mpa);

// Error texts of a use class against the specified strength and the nominal width (optional);
// empty when acceptable. An unknown class or a missing strength gives that one message alone.
QStringList validar_classe(const QString& classe,
                           std::optional<double> resistencia_especificada_mpa,
                           std::optional<double> largura_nominal_mm = std::nullopt);

// fbk,est of a sample. When `disponivel` is false only `motivo`, `n` and `valores_ordenados` are
// meaningful.
struct ResultadoFbkEst {
  bool disponivel = false;
  QString motivo;
  int n = 0;
  std::vector<double> valores_ordenados;  // the strengths that are numbers, ascending
  int i = 0;
  double psi = 0.0;
  std::vector<double> valores_somados;  // the i - 1 smallest
  double fbi = 0.0;                     // the i-th smallest
  double fb1 = 0.0;                     // the smallest
  double media_parcial = 0.0;           // mean of `valores_somados`
  double fbk_expressao = 0.0;           // 2 × media_parcial − fbi
  double limite_psi = 0.0;              // psi × fb1
  double fbk_adotado = 0.0;             // the larger of the two
  bool formula_resumida_n6 = false;     // n is 6
};
// Values that are not numbers are left out before counting.
ResultadoFbkEst calcular_fbk_est(const std::vector<std::optional<double>>& resistencias);

struct AvaliacaoUmidade {
  std::optional<bool> valido;  // absent: undetermined
  bool facultativa = false;    // oven preparation waives the proof
  std::optional<double> media;
  QString situacao;
};
// The blocks' humidity against the band of the strength (20..60 % from 8 MPa up, 10..40 % below).
// The form passes the specified strength; saving passes the measured maximum stress.
AvaliacaoUmidade validar_umidade(std::optional<double> resistencia_resultado_mpa,
                                 const std::vector<std::optional<double>>& umidades,
                                 bool preparo_estufa = false);

struct Completude {
  bool completo = false;
  QStringList ausentes;  // key names, in the order of the required keys
};
// Whether the record carries the technical data a technical report needs. On a mapping (a stored
// row, say) a key is missing when absent, null or an empty text; humidities are not required
// when `preparo_estufa` is set (true or a non-zero number).
Completude dados_tecnicos_completos(const Json& dados);
Completude dados_tecnicos_completos(const DadosBloco& dados);

// The record as a mapping with the record's key names (the columns of its table), in the record's
// order; absent numbers are null. And back: numbers may arrive as numbers or texts, flags as
// booleans or 0/1, texts may be null.
Json bloco_para_json(const DadosBloco& dados);
DadosBloco bloco_de_json(const Json& dados);

// The record as saving stores it: the humidity assessed again against the measured result, which
// replaces `umidade_media_pct` and `validacao_umidade`; `dados_avancados_completos` stays true only
// when it was and the updated record is still complete.
DadosBloco reavaliar_umidade(const DadosBloco& dados,
                             std::optional<double> resistencia_resultado_mpa);

}  // namespace korva::blocos

namespace korva {

// The masonry-block section of the new-test form, as typed or selected there (empty text for a
// field left blank or a selection not made).
struct CamposBloco {
  QString tipo_amostra;                              // selected test type
  QString modo_ensaio = QStringLiteral("avancado");  // the form collects only in advanced mode
  std::array<QString, 3> comprimento_mm;  // row "Comprimento (mm)", "MEDIÇÃO 1" to "MEDIÇÃO 3"
  std::array<QString, 3> largura_mm;      // row "Largura (mm)"
  std::array<QString, 3> altura_mm;       // row "Altura (mm)"
  QString resistencia_especificada;       // "Resistência especificada (MPa)"
  QString classe;                         // "Classe"
  QString amostra;                        // "Amostra"
  QString regularizacao;                  // "Regularização"
  QString preparo;                        // "Preparo"
  QString inspecao_visual;                // "Inspeção visual"
  QString comprimento_nominal_mm;         // "Comprimento nominal (mm)"
  QString largura_nominal_mm;             // "Largura nominal (mm)"
  QString altura_nominal_mm;              // "Altura nominal (mm)"
  std::array<QString, 3> umidades_pct;    // "UMIDADE DOS TRÊS BLOCOS (%)"
};

// The fields a failed block collection can name: the section's, in its order (the readings by
// row, "MEDIÇÃO 1" to "MEDIÇÃO 3"), then the form's strength field, which the section only reads.
enum class CampoBloco {
  Comprimento1,
  Comprimento2,
  Comprimento3,
  Largura1,
  Largura2,
  Largura3,
  Altura1,
  Altura2,
  Altura3,
  Classe,
  ComprimentoNominal,
  LarguraNominal,
  AlturaNominal,
  Regularizacao,
  Preparo,
  Umidade1,
  Umidade2,
  Umidade3,
  ResistenciaEspecificada,
};
inline constexpr CampoBloco CAMPOS_BLOCO[] = {CampoBloco::Comprimento1,
                                              CampoBloco::Comprimento2,
                                              CampoBloco::Comprimento3,
                                              CampoBloco::Largura1,
                                              CampoBloco::Largura2,
                                              CampoBloco::Largura3,
                                              CampoBloco::Altura1,
                                              CampoBloco::Altura2,
                                              CampoBloco::Altura3,
                                              CampoBloco::Classe,
                                              CampoBloco::ComprimentoNominal,
                                              CampoBloco::LarguraNominal,
                                              CampoBloco::AlturaNominal,
                                              CampoBloco::Regularizacao,
                                              CampoBloco::Preparo,
                                              CampoBloco::Umidade1,
                                              CampoBloco::Umidade2,
                                              CampoBloco::Umidade3,
                                              CampoBloco::ResistenciaEspecificada};
// The key of one reading: `dimensao` 0 to 2 (comprimento, largura, altura), `medicao` 0 to 2.
inline constexpr CampoBloco campo_leitura_bloco(int dimensao, int medicao) {
  return CampoBloco(int(CampoBloco::Comprimento1) + 3 * dimensao + medicao);
}

// Either the record (and no errors) or no record and the messages to show together, in order,
// with the fields they are about (each once, in the order the messages name them).
struct ColetaBloco {
  std::optional<DadosBloco> registro;
  QStringList erros;
  std::vector<CampoBloco> campos{};
};

// Turns the form's block section into the `bloco` record of the test record. Never throws and
// never touches the form.
ColetaBloco coletar_dados_bloco(const CamposBloco& campos);

// The use class a strength and a width suggest ("A", "B-6", "B-4", "C"); empty without a strength.
// The width is rounded to the whole millimetre, halves to even; a missing width counts as 0.
QString classe_automatica_bloco(std::optional<double> resistencia_mpa,
                                std::optional<double> largura_mm);

// What the block section shows as the operator types: the three mean labels ("-" or "390.0 mm")
// and the summary line with its colour.
struct ResumoBloco {
  QString media_comprimento;
  QString media_largura;
  QString media_altura;
  TextoCor linha;
};
ResumoBloco resumo_bloco(const CamposBloco& campos);

}  // namespace korva
