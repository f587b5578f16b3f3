#include "settings/equipamento.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "base/arquivo_json.h"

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
  const auto dados = ler_objeto_json(caminho);
  if (!dados || !dados->contains("capacidade_tf")) return 100;
  const Json& v = (*dados)["capacidade_tf"];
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
  auto texto = [](const Json& j, const char* chave, const char* padrao) {
    if (!j.contains(chave)) return QString::fromUtf8(padrao);
    const Json& v = j[chave];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
    if (v.is_null()) return QString();
    return QString::fromStdString(v.dump()).trimmed();
  };
  if (const auto perfil = ler_objeto_json(caminho_perfil)) {
    // A profile counts once it names both the model and the serial.
    const QString modelo = texto(*perfil, "modelo", "TRL 100t");
    const QString serie = texto(*perfil, "numero_serie", "");
    if (!modelo.isEmpty() && !serie.isEmpty()) return {modelo, serie};
  }
  return {QStringLiteral("PRENSA %1t").arg(capacidade_prensa_tf(caminho_config)), "-"};
}

}  // namespace korva
