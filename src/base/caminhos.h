#pragma once
// Where the program's read-only resources lie and where everything that changes lives.
#include <QString>
#include <optional>

namespace korva::caminhos {

// Inputs of the data-folder rule, gathered so the rule can be tried without touching the process.
struct EntradaPastaDados {
  QString env_data_dir;                 // KDX_KORVA_DATA_DIR ("" when unset)
  bool build_instalado = false;         // an installed Windows build
  std::optional<QString> raiz_maquina;  // PROGRAMDATA / ALLUSERSPROFILE / LOCALAPPDATA
  QString diretorio_recursos;
  QString pasta_trabalho;  // the working folder, for relative paths
  QString pasta_usuario;   // the home folder, for a leading tilde
};
QString escolher_pasta_dados(const EntradaPastaDados& entrada);

QString DIRETORIO_RECURSOS();
QString PASTA_ASSETS();
// The press pictures, one per model ("prensas" in the resources folder).
QString PASTA_IMAGENS_PRENSAS();
QString PASTA_DADOS();
QString PASTA_ASSETS_USUARIO();
QString CAMINHO_BANCO();

// Whether `nome` names a file of the folder it is looked up in and nothing else: no folder part
// (either slash), no drive or stream (":"), not "." or "..", not empty. A name read from a
// settings file or a peer must pass this before it is joined to a folder.
bool nome_simples(const QString& nome);

// Creates the data folder with its parents; an existing folder is fine.
bool garantir_estrutura_dados();

// Carries files of the older portable layout ("dados" next to the executable) into the data
// folder, never replacing a file already there. Only an installed build does this.
void migrar_dados_legados();
// The copy itself, for any pair of folders. Returns how many files were copied.
int copiar_dados_ausentes(const QString& origem, const QString& destino);

}  // namespace korva::caminhos
