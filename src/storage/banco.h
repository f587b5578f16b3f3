#pragma once
// The test database "kdx_ensaios.db": the saved tests, their family data and their load curves.
// Other programs and later versions read this file, so its schema is fixed: migration only adds.
// Every operation opens its own connection and closes it when done; errors of the file reach the
// caller as sql::ErroBanco.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/arquivo_json.h"
#include "base/registro_ensaio.h"
#include "storage/sqlite.h"

namespace korva::banco {

// How long a connection of this module waits for another writer's lock.
inline constexpr int ESPERA_BLOQUEIO_MS = 5000;

// The file used by default: CAMINHO_BANCO() of the data folder. Tests put their own file in its
// place for the whole process.
QString caminho_banco();
void definir_caminho_banco(const QString& caminho);  // empty: back to the data folder's

// A new connection to the file, foreign keys on, waiting `espera_ms` for the lock.
sql::Conexao conectar(int espera_ms = ESPERA_BLOQUEIO_MS);

// A mark of what the file holds, cheap to take (a kept read-only connection's `PRAGMA
// data_version` and the file's size and time): two marks are equal only when nothing was committed
// to the file in between, by any connection of this program or of another, and it is still the
// same file. A missing file has one mark of its own; a file that cannot be checked gives a mark
// equal to no other, so whoever compares reads the file again.
struct VersaoBanco {
  QString caminho;
  std::uint64_t conexao = 0;  // the kept connection that counted (0: none)
  long long dados = 0;        // its data_version
  long long tamanho = -1;     // the file's size, -1 when it does not exist
  long long modificado_ms = 0;
  bool operator==(const VersaoBanco&) const = default;
};
// Take it before reading, so a commit made during the read shows at the next comparison.
VersaoBanco versao_banco();

// Creates what is missing and adds the columns older files lack, in one transaction. The data
// folder is created first when missing.
void criar_banco();

// Writes the test, its family record and its points (those with both values) in one
// transaction and returns the new id. Nothing remains of a failed save.
long long salvar_ensaio(const RegistroSalvar& dados, const std::vector<PontoCurva>& pontos = {});
// The same writes through `conexao`, inside the transaction its caller holds (an import that
// writes more columns of the new row commits them together with the save).
long long gravar_ensaio(sql::Conexao& conexao, const RegistroSalvar& dados,
                        const std::vector<PontoCurva>& pontos = {});

// Every row, highest id first.
std::vector<RegistroEnsaio> listar_ensaios();
// One row as the history lists and searches it. The texts are the file's UTF-8 bytes, valid only
// during the call; none for null.
struct LinhaHistoricoBanco {
  long long id = 0;
  std::optional<std::string_view> tipo_amostra, numero_amostra, cliente, obra, lote_traco,
      numero_nf, data_ensaio;
  std::optional<double> capacidade_prensa_tf, resistencia_mpa, percentual_tempo_faixa;
};
// Visits every row, highest id first, after telling `quantas` how many there are. Reads a third
// of the columns and makes no string of its own: a hundred thousand tests go straight from the
// file into the history's table.
void percorrer_ensaios_historico(const std::function<void(std::size_t)>& quantas,
                                 const std::function<void(const LinhaHistoricoBanco&)>& visitar);
std::optional<RegistroEnsaio> buscar_ensaio(long long id);
std::optional<DadosPaver> buscar_paver_ensaio(long long id);
std::optional<DadosBloco> buscar_bloco_ensaio(long long id);
std::optional<DadosCp> buscar_cp_ensaio(long long id);
// The family row of the test's type ("Bloco…", "CP…", "Piso intertravado"), or none.
DadosEspecificos buscar_dados_especificos_ensaio(const RegistroEnsaio& ensaio);
DadosEspecificos buscar_dados_especificos_ensaio(long long id);
// The curve in ascending time.
std::vector<PontoCurva> buscar_pontos_ensaio(long long id);
long long contar_pontos_ensaio(long long id);

// The tests whose client, work, batch, type and test date are exactly these (case and blanks
// count; a null never matches) and whose mode, null read as empty, is `modo_ensaio` (absent read
// as empty); lowest id first. Archived tests are the callers' to filter out.
std::vector<RegistroEnsaio> buscar_mesmo_grupo(const QString& cliente, const QString& obra,
                                               const QString& lote_traco,
                                               const QString& tipo_amostra,
                                               const QString& data_ensaio,
                                               const QString& modo_ensaio = {});

// A test the cloud sent that cannot be read at all (not an object, no identifier).
class ErroEnsaioCloud : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ImportacaoEnsaioCloud {
  long long id = 0;        // the local test (0 when ignored)
  bool novo = false;       // a new row was created
  bool vinculado = false;  // a test saved here took the cloud's identifier
  bool ignorado = false;   // its type names none of ours: nothing was written
  QString tipo_recebido;   // the type text as it came, for the warning of an ignored test
};

// Imports one test of the cloud's workspace, or links it to the local test it is, or only
// records the cloud's update time when it is here already; a second import of the same test
// changes nothing else. Everything it writes (the test, its curve, its cloud columns, its
// equipment snapshot, its specimen-control entry) commits in one transaction, so a crash leaves
// either the whole test or nothing. A local test is linked only when it has no cloud identifier
// yet and its type, sample number, test date and peak load (within 0.01 tf) are the cloud's: after
// a restored backup the cloud's local identifiers name other tests. Throws ErroEnsaioCloud for an
// element that is not a test and sql::ErroBanco for the file's errors.
ImportacaoEnsaioCloud importar_ensaio_cloud(const Json& item, const QString& installation_id_atual);

// A date received from the cloud as this computer's dd/mm/yyyy: an ISO date as it is, a time with
// "Z" or an offset in local time first (22:30 in Brasília is 01:30Z of the next day), anything
// else unchanged.
QString data_local_cloud(const QString& valor);

// Whether the report of the cloud test `cloud_test_id`, local test `ensaio_id`, was generated and
// queued already by this computer (a sign-out downloads every test again), and remembering it.
bool relatorio_cloud_registrado(long long ensaio_id, const QString& cloud_test_id);
void registrar_relatorio_cloud(long long ensaio_id, const QString& cloud_test_id);

}  // namespace korva::banco
