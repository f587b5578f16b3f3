#pragma once
// What the program reads of the press's equipment configuration and profile files.
#include <QString>
#include <optional>
#include <utility>

#include "base/arquivo_json.h"

namespace korva {

// "casas_decimais" of the equipment configuration, 0..3, 2 when missing or not a number.
int casas_decimais_equipamento(const Json& config_equipamento);

// Press capacity in whole tonnes (truncated) from the equipment configuration file (100 when
// missing or not a positive number).
int capacidade_prensa_tf(const QString& caminho_config_equipamento);
int capacidade_prensa_tf(const Json& config_equipamento);

// Press name and serial for the status line: the profile's model and serial when it is
// configured (perfil_equipamento's rule), otherwise "PRENSA {capacidade}t" and "-".
std::pair<QString, QString> nome_e_serie_prensa(const QString& caminho_perfil_equipamento,
                                                const QString& caminho_config_equipamento);
// The same from a profile as carregar_perfil gives it and the configuration's contents.
std::pair<QString, QString> nome_e_serie_prensa(const Json& perfil, const Json& config_equipamento);

// What the program shows of the press, read once from the profile and the configuration (and
// again only when one of them changes).
struct ResumoEquipamento {
  QString nome = QStringLiteral("PRENSA 100t");  // for the status line
  QString serie = QStringLiteral("-");
  int casas_decimais = 2;  // of the load display
  // The capacity in use: the profile's when it is configured, else the configuration's.
  double capacidade_tf = 100.0;
  bool perfil_configurado = false;  // the profile names both model and serial
  std::optional<double> capacidade_perfil_tf;
  QString resumo_perfil;        // "TRL 100t · Série S-1 · Cert. C-9", the new-test form's line
  QString resumo_configuracao;  // "PRENSA KDX  |  100 tf  |  IN.HI: 110,00 tf  |  4–20 mA  |
                                // DP.POS: 0,00"
};
// `perfil`: a profile as carregar_perfil gives it; `config_equipamento`: the configuration's
// contents (none: the file is missing or unreadable).
ResumoEquipamento resumir_equipamento(const Json& perfil,
                                      const std::optional<Json>& config_equipamento);
ResumoEquipamento ler_resumo_equipamento(const QString& caminho_perfil_equipamento,
                                         const QString& caminho_config_equipamento);

}  // namespace korva
