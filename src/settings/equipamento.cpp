/*
 * Turns the press's profile and configuration into the values the program shows: name, serial,
 * capacity, decimal places and two summary lines. The overloads that take paths load the files and
 * pass the contents to the ones that take Json, which hold the rules. resumir_equipamento gathers
 * everything into one ResumoEquipamento, a configured profile winning over the configuration for
 * name and capacity. No state is kept here, so a caller must ask again after either file changes.
 */
#include "settings/equipamento.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/arquivo_json.h"
#include "base/formato.h"
#include "base/numeros.h"
#include "settings/configuracao_equipamento.h"
#include "settings/perfil_equipamento.h"

namespace korva {

int casas_decimais_equipamento(const Json& config_equipamento) {
  // One reading of the decimal places for the whole program: the configuration window's.
  return configuracao_equipamento::casas_decimais(config_equipamento);
}

int capacidade_prensa_tf(const QString& caminho) {
  return capacidade_prensa_tf(ler_objeto_json(caminho).value_or(Json::object()));
}

int capacidade_prensa_tf(const Json& config) {
  if (!config.is_object() || !config.contains("capacidade_tf")) return 100;
  const Json& v = config["capacidade_tf"];
  double cap = 0;
  if (v.is_number()) {
    cap = v.get<double>();
  } else if (v.is_string()) {
    bool ok = false;
    // Text may use a decimal comma: " 110,5 " is trimmed, read as 110.5 and returned as 110.
    cap = QString::fromStdString(v.get<std::string>()).trimmed().replace(',', '.').toDouble(&ok);
    if (!ok) return 100;
  } else {
    return 100;
  }
  // The upper bound also keeps the cast below within the range of int. Zero, negative and
  // fractional values under 1 fall back to 100 as well.
  if (!std::isfinite(cap) || cap < 1 || cap > 1e6) return 100;
  return int(cap);
}

std::pair<QString, QString> nome_e_serie_prensa(const QString& caminho_perfil,
                                                const QString& caminho_config) {
  return nome_e_serie_prensa(carregar_perfil(caminho_perfil),
                             ler_objeto_json(caminho_config).value_or(Json::object()));
}

std::pair<QString, QString> nome_e_serie_prensa(const Json& perfil, const Json& config) {
  // The emptiness test has to come first: perfil_configurado takes an empty profile to mean the
  // stored one and would answer for the file instead of for this argument.
  if (perfil.is_object() && !perfil.empty() && perfil_configurado(perfil))
    return {texto_perfil(perfil, "modelo").trimmed(),
            texto_perfil(perfil, "numero_serie").trimmed()};
  return {QStringLiteral("PRENSA %1t").arg(capacidade_prensa_tf(config)), QStringLiteral("-")};
}

ResumoEquipamento resumir_equipamento(const Json& perfil, const std::optional<Json>& config_lida) {
  const Json config = config_lida.value_or(Json::object());
  ResumoEquipamento r;
  std::tie(r.nome, r.serie) = nome_e_serie_prensa(perfil, config);
  r.casas_decimais = casas_decimais_equipamento(config);
  r.perfil_configurado = perfil.is_object() && !perfil.empty() && perfil_configurado(perfil);
  if (perfil.is_object() && perfil.contains("capacidade_tf"))
    r.capacidade_perfil_tf = ler_numero(perfil["capacidade_tf"]);
  r.resumo_perfil = resumo_perfil(perfil);

  std::optional<double> capacidade_config;
  if (config.is_object() && config.contains("capacidade_tf"))
    capacidade_config = ler_numero(config["capacidade_tf"]);
  // The file's keys are laid over the defaults, so a configuration with only some keys still gives
  // a full summary line.
  Json sobre_padrao = configuracao_equipamento::CONFIG_PADRAO();
  if (config.is_object())
    for (const auto& [chave, valor] : config.items()) sobre_padrao[chave] = valor;
  r.resumo_configuracao = configuracao_equipamento::resumo_configuracao(sobre_padrao);
  // A configured profile without a readable capacity gives 100; the configuration's value is not
  // consulted then. Unlike the capacity in the fallback name, this one keeps its fraction.
  r.capacidade_tf = r.perfil_configurado ? r.capacidade_perfil_tf.value_or(100.0)
                                         : capacidade_config.value_or(100.0);
  return r;
}

ResumoEquipamento ler_resumo_equipamento(const QString& caminho_perfil,
                                         const QString& caminho_config) {
  return resumir_equipamento(carregar_perfil(caminho_perfil), ler_objeto_json(caminho_config));
}

}  // namespace korva
