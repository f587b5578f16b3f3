#pragma once
// The current test's record as the test run reads it. The new-test form fills it before the test
// screen opens; the run only reads it.
#include <QString>
#include <array>
#include <optional>

namespace korva {

// The cylinder record (one per advanced cylinder test; lengths in mm, area in mm²). The run reads
// only the area and the h/d factor; the rest is what the form collected and saving stores. A value
// read back from storage may be missing anywhere, hence optionals even for calculated figures.
// Every member has an initializer: `DadosCp{area, fator}` leaves the rest empty without warnings.
struct DadosCp {
  std::optional<double> area_mm2{};
  std::optional<double> fator_correcao_hd{};

  std::optional<double> diametro_1_mm{};
  std::optional<double> diametro_2_mm{};
  std::optional<double> diametro_medio_mm{};
  std::optional<double> altura_medida_mm{};
  std::optional<double> diametro_calculo_mm{};
  std::optional<double> altura_calculo_mm{};
  std::optional<double> relacao_hd{};
  QString origem_dimensoes{};  // "medida" or "nominal"
  bool medidas_informadas = false;
  bool valido = true;  // the h/d factor exists; older records without the flag count as valid
  QString preparacao_extremidades{};
  QString classe_maquina{};
  QString tipo_ruptura{};
  QString exemplar{};
  QString referencia_norma{};
  bool dados_avancados_completos = false;

  bool operator==(const DadosCp&) const = default;
};

// The masonry-block record (one per advanced block test; lengths in mm, area in mm², humidity in
// %). The run reads only the gross area; the rest is what the form collected and saving stores.
// A value read back from storage may be missing anywhere, hence optionals.
struct DadosBloco {
  std::optional<double> area_bruta_mm2;

  QString classe_uso;
  QString amostra_tipo;  // "Prova" or "Contraprova"
  std::optional<double> comprimento_nominal_mm;
  std::optional<double> largura_nominal_mm;
  std::optional<double> altura_nominal_mm;
  std::optional<double> comprimento_1_mm;
  std::optional<double> comprimento_2_mm;
  std::optional<double> comprimento_3_mm;
  std::optional<double> largura_1_mm;
  std::optional<double> largura_2_mm;
  std::optional<double> largura_3_mm;
  std::optional<double> altura_1_mm;
  std::optional<double> altura_2_mm;
  std::optional<double> altura_3_mm;
  std::optional<double> comprimento_medio_mm;
  std::optional<double> largura_media_mm;
  std::optional<double> altura_media_mm;
  QString regularizacao;
  QString preparo;
  bool preparo_estufa = false;
  std::optional<double> umidade_1_pct;
  std::optional<double> umidade_2_pct;
  std::optional<double> umidade_3_pct;
  std::optional<double> umidade_media_pct;
  QString validacao_umidade;
  QString inspecao_visual;  // "Conforme", "Não conforme" or empty
  QString referencia_norma;
  bool dados_avancados_completos = false;

  bool operator==(const DadosBloco&) const = default;
};

// The paving-block record (one per advanced paving-block test; lengths in mm, masses in g, area
// in mm², strengths in MPa). The run reads only the plate diameter and the factor p, copied into
// `paver_diametro_placa_mm` and `paver_fator_p`; a record read back from storage may miss any
// value.
struct DadosPaver {
  QString modelo;
  QString perfil_classe;
  QString codigo_classe;
  QString tipo_pavimento;
  QString tipo_componente;
  QString tipo_solicitacao;
  std::optional<double> comprimento_nominal_mm;
  std::optional<double> largura_nominal_mm;
  std::optional<double> espessura_nominal_mm;
  std::optional<double> indice_forma;
  std::optional<double> massa_medida_g;
  std::optional<double> massa_referencia_g;
  std::optional<double> desvio_massa_percentual;
  std::array<std::optional<double>, 3> comprimento_mm;  // the three readings of each dimension
  std::array<std::optional<double>, 3> largura_mm;
  std::array<std::optional<double>, 3> espessura_mm;
  std::optional<double> comprimento_medio_mm;
  std::optional<double> largura_media_mm;
  std::optional<double> espessura_media_mm;
  std::optional<double> fator_p;
  std::optional<double> diametro_placa_mm;
  std::optional<double> area_carregamento_mm2;
  std::optional<double> resistencia_minima_28_dias_mpa;
  std::optional<double> resistencia_minima_aplicavel_mpa;
  bool instalacao_antecipada = false;
  std::optional<bool> dimensoes_conformes;  // missing on records that never went through the check
  QString observacao_dimensional;
  QString referencia_norma;
  bool dados_avancados_completos = false;
  std::optional<double> tensao_base_mpa;  // set at saving: peak load over the plate, before p

  bool operator==(const DadosPaver&) const = default;
};

struct DadosEnsaio {
  QString modo_ensaio = QStringLiteral("rapido");  // "rapido" or "avancado"
  std::optional<DadosCp> cp;
  std::optional<DadosBloco> bloco;
  std::optional<DadosPaver> paver;
  std::optional<double> paver_diametro_placa_mm;
  std::optional<double> paver_fator_p;
  // Specified characteristic strength (fbk/fck) in MPa; chooses the masonry block's rate band.
  std::optional<double> resistencia_especificada;

  // Identification. A null QString is a missing value (sent as null to the cloud); an empty one
  // is a field the operator left blank.
  QString numero;
  QString cliente;
  QString obra;
  QString lote;
  QString numero_nf;
  QString operador;
  QString rompimento;  // test date, day/month/year as typed

  // The rest of the record the new-test form builds (saving stores it whole).
  QString tipo;                       // the test type, as `ExecucaoEnsaio::tipo_selecionado`
  bool controle_estatistico = false;  // cylinder in the lot's statistical control
  QString exemplar;                   // exemplar number when controlled, else empty
  QString tipo_amostragem;            // "Parcial" or "Total (100%)" when controlled, else empty
  QString condicao_preparo;           // "A", "B" or "C" for partial sampling, else empty
  QString moldagem;                   // casting / manufacturing date as typed
  QString resistencia_especificada_texto;  // "Resistência especificada (MPa)" as typed
  QString observacoes;
  std::optional<int> idade;  // days from casting to test, when both dates read
  double capacidade_prensa_tf = 100.0;
  std::optional<long long> amostra_programada_id;  // the scheduled sample being tested
  bool controle_taxa_carregamento = true;          // the rate is always measured and recorded
  bool mostrar_taxa_carregamento = true;           // the rate guide is shown during the test
};

}  // namespace korva
