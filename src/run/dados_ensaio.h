#pragma once
// The current test's record as the test run reads it. The new-test form fills it before the test
// screen opens; the run only reads it.
#include <QString>
#include <optional>

namespace korva {

// Measured data of a cylindrical specimen.
struct DadosCp {
  std::optional<double> area_mm2;
  std::optional<double> fator_correcao_hd;
};

// Measured data of a masonry block.
struct DadosBloco {
  std::optional<double> area_bruta_mm2;
};

struct DadosEnsaio {
  QString modo_ensaio = QStringLiteral("rapido");  // "rapido" or "avancado"
  std::optional<DadosCp> cp;
  std::optional<DadosBloco> bloco;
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
};

}  // namespace korva
