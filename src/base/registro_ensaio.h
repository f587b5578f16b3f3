#pragma once
// A saved test as the test database holds it: the row of `ensaios`, the record a save writes
// (the row plus its family record) and the curve points. Shared by storage, the rules that judge
// a saved test, the save flow and the screens that read tests back.
#include <QString>
#include <optional>
#include <vector>

#include "base/dados_ensaio.h"

namespace korva {

// One row of `ensaios`. A null QString or an empty optional is an SQL null.
struct RegistroEnsaio {
  long long id = 0;
  QString tipo_amostra;
  QString numero_amostra;
  QString cliente;
  QString obra;
  QString lote_traco;
  QString numero_nf;
  QString data_moldagem;  // dd/mm/yyyy as typed
  QString data_ensaio;    // dd/mm/yyyy as typed
  std::optional<long long> idade_dias;
  std::optional<double> resistencia_especificada;
  QString operador;
  QString observacoes;
  std::optional<double> area_dm2;
  std::optional<double> pressao_max_bar;
  std::optional<double> carga_max_tf;
  std::optional<double> forca_max_kn;
  std::optional<double> resistencia_mpa;
  QString status;
  QString criado_em;  // dd/mm/yyyy hh:mm:ss, local time of saving
  std::optional<double> capacidade_prensa_tf;
  std::optional<double> taxa_media_mpa_s;
  std::optional<double> percentual_tempo_faixa;
  std::optional<double> taxa_min_referencia;
  std::optional<double> taxa_max_referencia;
  QString referencia_taxa;
  QString modo_ensaio;  // "rapido", "avancado", or empty for tests of older versions
  QString cloud_test_id;
  QString cloud_updated_at;
  QString origem = QStringLiteral("LOCAL");  // "LOCAL" or "CLOUD"
  QString cloud_installation_id;

  bool operator==(const RegistroEnsaio&) const = default;
};

// The family record of a saved test: the one of its type, or none (quick mode, other types).
struct DadosEspecificos {
  std::optional<DadosCp> cp;
  std::optional<DadosBloco> bloco;
  std::optional<DadosPaver> paver;
  bool vazio() const { return !cp && !bloco && !paver; }

  bool operator==(const DadosEspecificos&) const = default;
};

// What one save writes: the row (its id and criado_em are set by the save) and the family
// record present for the type.
struct RegistroSalvar {
  RegistroEnsaio ensaio;
  DadosEspecificos especificos;
};

// One point of the stress-time curve. A point missing either value is not stored.
struct PontoCurva {
  std::optional<double> tempo_s;
  std::optional<double> resistencia_mpa;

  bool operator==(const PontoCurva&) const = default;
};

}  // namespace korva
