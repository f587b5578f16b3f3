#pragma once
// Loading-rate statistics and guidance state of one run. The rate monitor fills it; the test run
// only resets it at every start and every new test.
#include <QString>
#include <optional>
#include <vector>

#include "base/paleta.h"

namespace korva {

struct EstadoTaxa {
  double taxa_mpa_s_atual = 0.0;
  double soma_taxa_ponderada = 0.0;
  double tempo_monitorado_taxa = 0.0;
  double tempo_dentro_faixa = 0.0;
  double taxa_media_mpa_s = 0.0;
  double percentual_tempo_faixa = 0.0;
  std::vector<double> historico_taxa_tempo;
  std::vector<double> historico_taxa_valor;
  std::optional<QString> orientacao_taxa_chave_atual;
  QString orientacao_taxa_texto_atual;
  QString orientacao_taxa_cor_atual = QString::fromLatin1(COR_TEXTO_SECUNDARIO);
  std::optional<QString> orientacao_taxa_candidata;
  double orientacao_taxa_candidata_desde = 0.0;
};

}  // namespace korva
