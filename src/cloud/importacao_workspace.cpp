#include "cloud/importacao_workspace.h"

#include <QString>
#include <exception>

#include "cloud/cloud_sync.h"
#include "reports/laudo_individual.h"
#include "storage/banco.h"

namespace korva::cloud {

namespace {

std::string aviso(const char* prefixo, const std::exception& e) {
  return std::string(prefixo) + e.what();
}

}  // namespace

ResultadoImportacao importar_testes_workspace(const Json& lote, const std::string& installation_id,
                                              KorvaCloudService* cloud) {
  ResultadoImportacao r;
  if (!lote.is_object()) return r;
  const auto testes = lote.find("tests");
  if (testes == lote.end() || !testes->is_array()) return r;
  const QString instalacao = QString::fromStdString(installation_id).trimmed();
  for (const Json& item : *testes) {
    banco::ImportacaoEnsaioCloud importado;
    try {
      importado = banco::importar_ensaio_cloud(item, instalacao);
    } catch (const std::exception& e) {
      ++r.ignorados;
      r.avisos.push_back(aviso("Aviso: ensaio do Cloud não importado: ", e));
      continue;
    }
    if (importado.ignorado) {
      ++r.ignorados;
      r.avisos.push_back("Aviso: ensaio do Cloud ignorado: tipo de amostra não reconhecido: \"" +
                         importado.tipo_recebido.toStdString() + "\"");
      continue;
    }
    if (importado.novo) ++r.novos;
    if (importado.vinculado) ++r.vinculados;

    const auto disponivel = item.find("report_available");
    if (disponivel != item.end() && *disponivel == Json(true)) continue;
    const QString cloud_id =
        QString::fromStdString(item.at("id").is_string() ? item.at("id").get<std::string>()
                                                         : item.at("id").dump())
            .trimmed();
    try {
      // A report queued once is not made again when the cloud sends the test anew (after a
      // sign-out every test comes back with the cursor cleared).
      if (banco::relatorio_cloud_registrado(importado.id, cloud_id)) continue;
      const QString pdf = laudo::gerar_laudo_individual(importado.id);
      if (!cloud) continue;
      if (cloud->enfileirar_relatorio(cloud_id.toStdString(), importado.id, pdf)) {
        ++r.relatorios;
        banco::registrar_relatorio_cloud(importado.id, cloud_id);
      }
    } catch (const std::exception& e) {
      r.avisos.push_back(aviso("Aviso: PDF histórico ainda não enviado ao Cloud: ", e));
    }
  }
  return r;
}

}  // namespace korva::cloud
