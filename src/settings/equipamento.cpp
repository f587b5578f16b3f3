#include "settings/equipamento.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/arquivo_json.h"
#include "base/formato.h"
#include "base/numeros.h"

namespace korva {

int casas_decimais_equipamento(const Json& config_equipamento) {
  int casas = 2;
  if (config_equipamento.is_object() && config_equipamento.contains("casas_decimais")) {
    const Json& v = config_equipamento["casas_decimais"];
    if (v.is_number_integer()) {
      casas = int(std::clamp<long long>(v.get<long long>(), -1, 4));
    } else if (v.is_number()) {
      const double d = v.get<double>();
      if (std::isfinite(d)) casas = int(std::clamp(std::trunc(d), -1.0, 4.0));
    } else if (v.is_string()) {
      bool ok = false;
      const int n = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&ok);
      if (ok) casas = n;
    }
  }
  return std::clamp(casas, 0, 3);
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
    cap = QString::fromStdString(v.get<std::string>()).trimmed().replace(',', '.').toDouble(&ok);
    if (!ok) return 100;
  } else {
    return 100;
  }
  if (!std::isfinite(cap) || cap < 1 || cap > 1e6) return 100;
  return int(cap);
}

std::pair<QString, QString> nome_e_serie_prensa(const QString& caminho_perfil,
                                                const QString& caminho_config) {
  return nome_e_serie_prensa(ler_objeto_json(caminho_perfil),
                             ler_objeto_json(caminho_config).value_or(Json::object()));
}

std::pair<QString, QString> nome_e_serie_prensa(const std::optional<Json>& perfil,
                                                const Json& config) {
  auto texto = [](const Json& j, const char* chave, const char* padrao) {
    if (!j.contains(chave)) return QString::fromUtf8(padrao);
    const Json& v = j[chave];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
    if (v.is_null()) return QString();
    return QString::fromStdString(v.dump()).trimmed();
  };
  if (perfil) {
    // A profile counts once it names both the model and the serial.
    const QString modelo = texto(*perfil, "modelo", "TRL 100t");
    const QString serie = texto(*perfil, "numero_serie", "");
    if (!modelo.isEmpty() && !serie.isEmpty()) return {modelo, serie};
  }
  return {QStringLiteral("PRENSA %1t").arg(capacidade_prensa_tf(config)), "-"};
}

namespace {

QString texto_json(const Json& j, const char* chave) {
  if (!j.contains(chave) || j[chave].is_null()) return {};
  const Json& v = j[chave];
  if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
  return QString::fromStdString(v.dump()).trimmed();
}

std::optional<double> numero_json(const Json& j, const char* chave) {
  return j.contains(chave) ? ler_numero(j[chave]) : std::nullopt;
}

}  // namespace

ResumoEquipamento resumir_equipamento(const std::optional<Json>& perfil_lido,
                                      const std::optional<Json>& config_lida) {
  const Json perfil = perfil_lido.value_or(Json::object());
  const Json config = config_lida.value_or(Json::object());
  ResumoEquipamento r;
  std::tie(r.nome, r.serie) = nome_e_serie_prensa(perfil_lido, config);
  r.casas_decimais = casas_decimais_equipamento(config);

  const QString modelo = texto_json(perfil, "modelo");
  const QString serie = texto_json(perfil, "numero_serie");
  const QString certificado = texto_json(perfil, "certificado_calibracao_numero");
  r.perfil_configurado = !modelo.isEmpty() && !serie.isEmpty();
  r.capacidade_perfil_tf = numero_json(perfil, "capacidade_tf");
  const QString nome = modelo.isEmpty() ? QStringLiteral("PRENSA KDX") : modelo;
  if (serie.isEmpty()) {
    r.resumo_perfil = nome + QStringLiteral(" · número de série não cadastrado");
  } else {
    r.resumo_perfil = nome + QStringLiteral(" · Série ") + serie;
    if (!certificado.isEmpty()) r.resumo_perfil += QStringLiteral(" · Cert. ") + certificado;
  }

  QString id = texto_json(config, "identificacao");
  if (id.isEmpty()) id = QStringLiteral("PRENSA KDX");
  const double capacidade_config = numero_json(config, "capacidade_tf").value_or(100.0);
  r.resumo_configuracao =
      id + QStringLiteral("  |  ") + formatar_virgula(capacidade_config, 0) + QStringLiteral(" tf");
  r.capacidade_tf =
      r.perfil_configurado ? r.capacidade_perfil_tf.value_or(100.0) : capacidade_config;
  return r;
}

ResumoEquipamento ler_resumo_equipamento(const QString& caminho_perfil,
                                         const QString& caminho_config) {
  return resumir_equipamento(ler_objeto_json(caminho_perfil), ler_objeto_json(caminho_config));
}

}  // namespace korva
