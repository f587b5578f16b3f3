#pragma once
// Rules for interlocking concrete paving blocks ("Piso intertravado"): use profiles and class
// codes, the loading plate, the thickness factor p, the shape index, the dimensional check, the
// mass deviation and the characteristic strength estimate fpk,est of a sample. Pure functions:
// nothing here throws, keeps state or touches a file or a window.
//
// Names live in `korva::pavers` because the cylinder and masonry-block rules have operations of
// the same names (`media_medicoes`, `REFERENCIA_NORMA`).
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/arquivo_json.h"
#include "base/dados_ensaio.h"
#include "base/paleta.h"
#include "base/tipos_ensaio.h"

namespace korva::pavers {

inline constexpr std::string_view REFERENCIA_NORMA = "ABNT NBR 9781-1:2026 / ABNT NBR 9781-2:2026";
inline constexpr double DIAMETRO_PLACA_PADRAO_MM = DIAMETRO_PLACA_PAVER_MM;
inline constexpr double TOLERANCIA_DIMENSIONAL_MM = 3.0;
// Above this shape index the piece is a slab and goes to the bending test.
inline constexpr double LIMITE_INDICE_FORMA = 4.2;
// The compression device takes pieces at least this wide and at most this long.
inline constexpr double LARGURA_MINIMA_MM = 97.0;
inline constexpr double COMPRIMENTO_MAXIMO_MM = 250.0;
// The plate actually fitted must be the standard one within half a millimetre.
inline constexpr double DIAMETRO_PLACA_MIN_MM = 84.5;
inline constexpr double DIAMETRO_PLACA_MAX_MM = 85.5;
inline constexpr int IDADE_REFERENCIA_DIAS = 28;
// Early installation is judged against 80 % of the 28-day minimum.
inline constexpr double FRACAO_INSTALACAO_ANTECIPADA = 0.8;

// Factor p by nominal thickness (mm).
inline constexpr std::array<std::pair<int, double>, 4> FATORES_ESPESSURA{
    {{40, 0.90}, {60, 0.95}, {80, 1.00}, {100, 1.05}}};
// Coefficient psi by number of pieces, 6 to 16; 17 has none; 18 or more take PSI_18_OU_MAIS.
inline constexpr std::array<std::pair<int, double>, 11> PSI_AMOSTRA{{{6, 0.89},
                                                                     {7, 0.91},
                                                                     {8, 0.93},
                                                                     {9, 0.94},
                                                                     {10, 0.96},
                                                                     {11, 0.97},
                                                                     {12, 0.98},
                                                                     {13, 0.99},
                                                                     {14, 1.00},
                                                                     {15, 1.01},
                                                                     {16, 1.02}}};
inline constexpr double PSI_18_OU_MAIS = 1.04;
inline constexpr int MINIMO_PECAS_FPK = 6;

// One use profile. Texts are UTF-8.
struct PerfilClasse {
  std::string_view nome;
  std::string_view prefixo;
  std::string_view pavimento;
  std::string_view componente;
  std::string_view solicitacao;
  std::span<const int> espessuras;
  double resistencia_28_dias_mpa;
};
// The profiles in the order the form's "Classificação de uso" list shows them.
extern const std::array<PerfilClasse, 6> PERFIS_CLASSE;
inline constexpr std::string_view PERFIL_PADRAO = "Intertravado · veículos comerciais";

// The profile named `nome` (trimmed), or nothing.
const PerfilClasse* perfil_classe(const QString& nome);
QStringList nomes_perfis();

// The class of a profile at one thickness: the profile's row plus the code.
struct ClassePaver {
  QString perfil_nome;
  QString prefixo;
  QString pavimento;
  QString componente;
  QString solicitacao;
  std::vector<int> espessuras;
  double resistencia_28_dias_mpa = 0.0;
  QString codigo;  // "{prefixo}-{espessura}", e.g. "PI-CS-TV-80"
  int espessura_nominal_mm = 0;
};

struct CriterioResistencia {
  double minimo_28_dias_mpa = 0.0;
  double minimo_aplicavel_mpa = 0.0;
  bool criterio_antecipado = false;
};

// A computed value, or nothing with the operator's reason (empty when the input was just absent).
struct ResultadoPaver {
  std::optional<double> valor;
  QString motivo;
};

// Plate area π·d²/4 in mm² (in dm² for the _dm2 form); nothing with "O diâmetro da placa deve ser
// maior que zero." for a missing, non-positive or non-finite diameter.
ResultadoPaver area_placa_mm2(std::optional<double> diametro_mm = DIAMETRO_PLACA_PADRAO_MM);
ResultadoPaver area_placa_dm2(std::optional<double> diametro_mm = DIAMETRO_PLACA_PADRAO_MM);

// Factor p of a whole nominal thickness in FATORES_ESPESSURA; nothing otherwise (80.4 has none).
std::optional<double> fator_correcao(std::optional<double> espessura_nominal_mm);
// Length ÷ thickness; nothing when either is missing or the thickness is not above 0.
std::optional<double> indice_forma(std::optional<double> comprimento_mm,
                                   std::optional<double> espessura_mm);
enum class MetodoEnsaioPaver { compressao, flexao };
// Compression up to and including 4.2, bending above, nothing without an index.
std::optional<MetodoEnsaioPaver> metodo_por_indice_forma(std::optional<double> valor_if);
// The method as the summary line names it: "compressão" or "flexão".
QString texto_metodo(MetodoEnsaioPaver metodo);

// The class code, or nothing when the profile is unknown or the thickness, rounded to a whole
// number (halves to even), is not one of the profile's.
std::optional<QString> montar_codigo_classe(const QString& perfil_nome,
                                            std::optional<double> espessura_nominal_mm);
std::optional<ClassePaver> obter_classe(const QString& perfil_nome,
                                        std::optional<double> espessura_nominal_mm);
// The minimum that applies: 80 % of the 28-day minimum when early installation is asked for and
// the age is known and below 28 days; nothing when there is no class.
std::optional<CriterioResistencia> resistencia_minima_aplicavel(
    const QString& perfil_nome, std::optional<double> espessura_nominal_mm,
    std::optional<int> idade_dias = std::nullopt, bool instalacao_antecipada = false);

// Load (tf) × 9806.65 ÷ plate area: the stress before the factor p. Nothing (no reason) without a
// load; nothing with the plate's reason for a bad diameter.
ResultadoPaver resistencia_base_mpa(
    std::optional<double> carga_tf,
    std::optional<double> diametro_placa_mm = DIAMETRO_PLACA_PADRAO_MM);
// Base stress × factor p; nothing when either is missing.
ResultadoPaver resistencia_corrigida_mpa(
    std::optional<double> carga_tf, std::optional<double> espessura_nominal_mm,
    std::optional<double> diametro_placa_mm = DIAMETRO_PLACA_PADRAO_MM);

// Mean of the values that read as numbers (zero and negatives included); nothing when none does.
std::optional<double> media_medicoes(const QStringList& valores);
// (measured − reference) ÷ reference × 100; nothing when either is missing or reference ≤ 0.
std::optional<double> desvio_massa_percentual(std::optional<double> massa_medida_g,
                                              std::optional<double> massa_referencia_g);

struct ValidacaoDimensoes {
  bool conforme = true;
  QStringList erros;  // in checking order
  std::optional<double> indice_forma;
};
ValidacaoDimensoes validar_dimensoes(std::optional<double> comprimento_nominal_mm,
                                     std::optional<double> largura_nominal_mm,
                                     std::optional<double> espessura_nominal_mm,
                                     std::optional<double> comprimento_medio_mm,
                                     std::optional<double> largura_media_mm,
                                     std::optional<double> espessura_media_mm);

// ψ for a sample of `quantidade` pieces; nothing below 6 and for exactly 17.
std::optional<double> psi_para_quantidade(int quantidade);

// fpk,est of a sample. When `disponivel` is false only `motivo`, `n` and `valores_ordenados` hold.
struct ResultadoFpk {
  bool disponivel = false;
  QString motivo;
  int n = 0;
  int i = 0;
  double psi = 0.0;
  std::vector<double> valores_ordenados;
  std::vector<double> valores_somados;  // the i − 1 smallest
  double fpi = 0.0;
  double fp1 = 0.0;
  double media_parcial = 0.0;
  double fpk_expressao = 0.0;
  double limite_psi = 0.0;
  double fpk_adotado = 0.0;
};
// Missing and non-finite strengths are left out before counting.
ResultadoFpk calcular_fpk_2026(std::span<const std::optional<double>> resistencias);
ResultadoFpk calcular_fpk_2026(std::span<const double> resistencias);

// ---- The paver section of the new-test form ----

// The section's fields as typed (the readings by row: comprimento, largura, espessura).
struct EntradaPaver {
  QString perfil_classe;
  QString espessura_nominal;  // the selected item of the thickness list, e.g. "80"
  QString modelo;
  QString comprimento_nominal;
  QString largura_nominal;
  QString massa_medida;
  QString massa_referencia;
  QString diametro_placa;
  std::array<QString, 3> comprimento;
  std::array<QString, 3> largura;
  std::array<QString, 3> espessura;
  bool instalacao_antecipada = false;
};

// The cleared section: commercial-vehicle profile, thickness "80", plate "85,0", all else empty.
EntradaPaver entrada_paver_padrao();

// The thickness list of a profile (e.g. "60", "80", "100"; empty for an unknown profile) and the
// item to select: the current one when listed, else "80" when listed, else the first, else none.
struct ListaEspessuras {
  QStringList opcoes;
  QString selecionada;
};
ListaEspessuras espessuras_para_perfil(const QString& perfil_nome, const QString& atual);

// What the section shows while the operator types.
struct ResumoPaver {
  std::array<QString, 3> medias;  // "-" or "200.3 mm" (decimal point) per row
  // The summary line: COR_VERDE with a class and a shape index ≤ 4.2, else COR_AMARELO.
  TextoCor linha{{}, COR_AMARELO};
  std::optional<double> minimo_mpa;
  // The minimum as "35,0" for the "Resistência especificada (MPa)" field of an advanced
  // paving-block test; empty without a minimum.
  QString resistencia_especificada;
};
// `idade_dias` is the age from the form's two dates (nothing when they do not read).
ResumoPaver resumir_paver(const EntradaPaver& entrada, std::optional<int> idade_dias);

// The fields of the section a failed collection can name, in the section's order (the readings
// by row, "MEDIÇÃO 1" to "MEDIÇÃO 3").
enum class CampoPaver {
  Classificacao,  // "Classificação de uso"
  EspessuraNominal,
  ComprimentoNominal,
  LarguraNominal,
  MassaMedida,
  MassaReferencia,
  DiametroPlaca,
  InstalacaoAntecipada,
  Comprimento1,
  Comprimento2,
  Comprimento3,
  Largura1,
  Largura2,
  Largura3,
  Espessura1,
  Espessura2,
  Espessura3,
};
inline constexpr CampoPaver CAMPOS_PAVER[] = {
    CampoPaver::Classificacao,      CampoPaver::EspessuraNominal,
    CampoPaver::ComprimentoNominal, CampoPaver::LarguraNominal,
    CampoPaver::MassaMedida,        CampoPaver::MassaReferencia,
    CampoPaver::DiametroPlaca,      CampoPaver::InstalacaoAntecipada,
    CampoPaver::Comprimento1,       CampoPaver::Comprimento2,
    CampoPaver::Comprimento3,       CampoPaver::Largura1,
    CampoPaver::Largura2,           CampoPaver::Largura3,
    CampoPaver::Espessura1,         CampoPaver::Espessura2,
    CampoPaver::Espessura3};
// The key of one reading: `dimensao` 0 to 2 (comprimento, largura, espessura), `medicao` 0 to 2.
inline constexpr CampoPaver campo_leitura_paver(int dimensao, int medicao) {
  return CampoPaver(int(CampoPaver::Comprimento1) + 3 * dimensao + medicao);
}

// The record the form stores, or the messages of the warning, in checking order, with the fields
// they are about (each once, in the order the messages name them).
struct ColetaPaver {
  std::optional<DadosPaver> paver;
  QStringList mensagens;
  std::vector<CampoPaver> campos{};
};
ColetaPaver coletar_dados_paver(const EntradaPaver& entrada, std::optional<int> idade_dias);

// Puts the record into the test record with its two copies for the run and the applicable
// minimum as the specified strength.
void aplicar_paver(DadosEnsaio& dados, const DadosPaver& paver);

// The section filled back from a stored record (for a new similar test): numbers with a decimal
// comma ("3800,0"), the thickness as the whole-number text of the list ("80").
EntradaPaver entrada_paver_de_registro(const DadosPaver& paver);

// The record as a mapping with the stored key names (readings as comprimento_1_mm …); missing
// values are null, `tensao_base_mpa` appears only once set. Reading accepts numbers or numeric
// texts and 1/0 for yes/no, and leaves anything unreadable missing.
Json paver_para_json(const DadosPaver& paver);
DadosPaver paver_de_json(const Json& obj);

}  // namespace korva::pavers
