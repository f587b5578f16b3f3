#pragma once
// The workspace's tests coming into this computer's history: each test of a batch the cloud sent
// is imported (or linked to the local test it is), with its curve, equipment snapshot and control
// entry in one transaction, and the reports it lacks are generated and queued. Runs on the sync
// worker thread; touches no widget.
#include <string>
#include <vector>

#include "base/arquivo_json.h"

namespace korva {
class KorvaCloudService;
}

namespace korva::cloud {

struct ResultadoImportacao {
  int novos = 0, vinculados = 0, relatorios = 0, ignorados = 0;
  std::vector<std::string> avisos;  // one "Aviso: …" line each, already worded
};

// Imports every test of a workspace batch (the object /api/v1/desktop-sync answered), in
// order, on the sync worker thread. A test the cloud sent wrong (unknown type, missing fields) is
// counted and warned; a failure of the database itself is thrown (the run ends and the batch is
// not confirmed). `cloud` (may be null in tests) queues the regenerated reports.
ResultadoImportacao importar_testes_workspace(const Json& lote, const std::string& installation_id,
                                              KorvaCloudService* cloud);

}  // namespace korva::cloud
