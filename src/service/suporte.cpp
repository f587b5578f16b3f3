#include "service/suporte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <utility>

#include "cloud/cliente_http.h"
#include "cloud/cofre_segredos.h"

namespace korva::suporte {

namespace {

constexpr const char* CHAVE_CAMINHO = "caminho";  // added by the loader, never stored

QString iso(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

std::string utf8(const QString& s) { return s.toStdString(); }

QString texto(const Json& j, const char* chave) {
  if (!j.is_object()) return {};
  const auto it = j.find(chave);
  if (it == j.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<long long>());
  if (it->is_number()) return QString::fromStdString(it->dump());
  if (it->is_boolean()) return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

const Json& config_padrao() {
  static const Json padrao = [] {
    Json j = Json::object();
    j["email_destino"] = EMAIL_PADRAO;
    j["endpoint_api"] = ENDPOINT_OFICIAL;
    j["token_api_protegido"] = "";
    j["timeout_s"] = TIMEOUT_PADRAO_S;
    return j;
  }();
  return padrao;
}

bool gravar_so_dono(const QString& arquivo, const Json& dados) {
  const auto dono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (QFileInfo::exists(arquivo)) QFile::setPermissions(arquivo, dono);
  if (!gravar_json_atomico(arquivo, dados, 2)) return false;
  QFile::setPermissions(arquivo, dono);
  return true;
}

// The record as stored: without the loader's path.
Json para_arquivo(Json relato) {
  if (relato.is_object()) relato.erase(CHAVE_CAMINHO);
  return relato;
}

}  // namespace

const QStringList& EXTENSOES_PERMITIDAS() {
  static const QStringList e = {".jpg", ".png", ".jpeg", ".webp"};
  return e;
}

QString nome_seguro(const QString& caminho) {
  QString nome = QFileInfo(caminho).fileName();
  for (QChar& c : nome)
    if (!(c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-' || c == u' ')) c = u'_';
  nome = nome.trimmed();
  return nome.isEmpty() ? QStringLiteral("anexo") : nome;
}

QString mime_do_nome(const QString& nome) {
  const QMimeType t = QMimeDatabase().mimeTypeForFile(nome, QMimeDatabase::MatchExtension);
  if (!t.isValid() || t.isDefault()) return QStringLiteral("application/octet-stream");
  return t.name();
}

std::vector<AnexoValidado> validar_anexos(const QStringList& caminhos) {
  QStringList validos;
  for (const QString& c : caminhos)
    if (!c.trimmed().isEmpty()) validos << c;
  if (validos.size() > MAX_ANEXOS)
    throw ErroSuporte(QStringLiteral("É possível anexar no máximo %1 fotos por chamado.")
                          .arg(MAX_ANEXOS)
                          .toStdString());
  std::vector<AnexoValidado> r;
  for (const QString& c : validos) {
    const QFileInfo info(c);
    if (!info.exists() || !info.isFile())
      throw ErroSuporte(QStringLiteral("Anexo não encontrado: %1").arg(c).toStdString());
    const QString ext = QLatin1Char('.') + info.suffix().toLower();
    if (info.suffix().isEmpty() || !EXTENSOES_PERMITIDAS().contains(ext))
      throw ErroSuporte("Os anexos devem ser imagens PNG, JPG, JPEG ou WEBP.");
    if (info.size() > MAX_BYTES_POR_ANEXO)
      throw ErroSuporte(QStringLiteral("Cada foto pode ter no máximo %1 MB.")
                            .arg(MAX_BYTES_POR_ANEXO / (1024 * 1024))
                            .toStdString());
    AnexoValidado a;
    a.origem = c;
    a.nome = nome_seguro(c);
    a.tamanho_bytes = info.size();
    a.mime_type = mime_do_nome(a.nome);
    r.push_back(std::move(a));
  }
  return r;
}

QString novo_id_relato(const QDateTime& agora) {
  const QString uuid = QUuid::createUuid().toString(QUuid::Id128).left(5).toUpper();
  return QStringLiteral("SUP-") + agora.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
         QLatin1Char('-') + uuid;
}

ServicoSuporte::ServicoSuporte(QString pasta_dados, http::TransporteHttp& transporte,
                               CofreSegredos& cofre)
    : pasta_dados_(std::move(pasta_dados)), transporte_(transporte), cofre_(cofre) {}

QString ServicoSuporte::pasta_relatos() const {
  return pasta_dados_ + QLatin1Char('/') + QLatin1String(PASTA_RELATOS);
}
QString ServicoSuporte::pasta_anexos() const {
  return pasta_relatos() + QLatin1Char('/') + QLatin1String(PASTA_ANEXOS);
}
QString ServicoSuporte::caminho_config() const {
  return pasta_dados_ + QLatin1Char('/') + QLatin1String(ARQUIVO_CONFIG);
}
QDateTime ServicoSuporte::agora() const { return agora_ ? agora_() : QDateTime::currentDateTime(); }

ConfigSuporte ServicoSuporte::carregar_configuracao() {
  QDir().mkpath(pasta_anexos());
  ConfigSuporte r;
  r.config = config_padrao();
  const LeituraJson leitura = ler_arquivo_json(caminho_config());
  if (leitura.ilegivel()) {
    // The defaults in memory; the file stays as it is for the operator to look at.
    r.ilegivel = leitura.como_ilegivel();
    return r;
  }
  bool gravar = !leitura.existe;
  std::optional<std::string> token_claro;
  if (leitura.objeto) {
    for (const auto& [chave, valor] : leitura.objeto->items()) {
      if (chave == "token_api") {
        // An older file kept the token in clear: read once, never written back.
        if (valor.is_string() && !valor.get<std::string>().empty())
          token_claro = valor.get<std::string>();
        gravar = true;
        continue;
      }
      r.config[chave] = valor;
    }
  }
  for (const char* chave : {"endpoint_api", "email_destino"}) {
    if (texto(r.config, chave).trimmed().isEmpty()) {
      r.config[chave] = config_padrao()[chave];
      gravar = true;
    }
  }
  std::lock_guard<std::mutex> l(trava_);
  if (token_claro) {
    r.token = *token_claro;
    if (const std::optional<std::string> forma = cofre_.proteger(*token_claro)) {
      r.config["token_api_protegido"] = *forma;
      token_sessao_.clear();
    } else {
      token_sessao_ = *token_claro;
      r.aviso = QStringLiteral(
                    "Este computador não consegue proteger o token do suporte: ele será usado "
                    "até o KDX Korva ser fechado e não foi guardado. Informe-o de novo em %1.")
                    .arg(QLatin1String(ARQUIVO_CONFIG));
    }
  } else if (const QString forma = texto(r.config, "token_api_protegido"); !forma.isEmpty()) {
    if (const std::optional<std::string> t = cofre_.ler(utf8(forma)))
      r.token = *t;
    else
      r.aviso = QStringLiteral(
          "O token do suporte guardado não pôde ser lido neste computador; os chamados seguem "
          "sem ele.");
  } else {
    r.token = token_sessao_;
  }
  if (!r.aviso.isEmpty()) aviso_ = r.aviso;
  if (gravar) gravar_so_dono(caminho_config(), r.config);  // a failure here is not the ticket's
  return r;
}

QString ServicoSuporte::tomar_aviso() {
  std::lock_guard<std::mutex> l(trava_);
  return std::exchange(aviso_, QString());
}

Json ServicoSuporte::criar_relato(const DadosRelato& d) {
  const QString problema = d.problema.trimmed();
  if (problema.size() < 10) throw ErroSuporte("Descreva o problema com um pouco mais de detalhes.");
  if (problema.size() > MAX_CARACTERES_PROBLEMA)
    throw ErroSuporte(QStringLiteral("A descrição pode ter no máximo %1 caracteres.")
                          .arg(MAX_CARACTERES_PROBLEMA)
                          .toStdString());
  QDir().mkpath(pasta_anexos());
  const QDateTime t = agora();
  const QString id = novo_id_relato(t);
  const std::vector<AnexoValidado> validos = validar_anexos(d.fotos);

  Json anexos = Json::array();
  if (!validos.empty()) {
    const QString pasta = pasta_anexos() + QLatin1Char('/') + id;
    if (!QDir().mkpath(pasta))
      throw ErroSuporte(
          QStringLiteral("Não foi possível criar a pasta das fotos: %1").arg(pasta).toStdString());
    QSet<QString> usados;
    for (const AnexoValidado& a : validos) {
      const QFileInfo info(a.nome);
      const QString base = info.completeBaseName();
      const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
      QString nome = a.nome;
      for (int n = 2; usados.contains(nome.toLower()) || QFileInfo::exists(pasta + '/' + nome); ++n)
        nome = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(ext);
      usados.insert(nome.toLower());
      const QString destino = pasta + QLatin1Char('/') + nome;
      if (!QFile::copy(a.origem, destino))
        throw ErroSuporte(
            QStringLiteral("Não foi possível copiar a foto %1.").arg(a.origem).toStdString());
      QFile copia(destino);
      if (copia.open(QIODevice::ReadWrite)) {
        const QFileInfo origem(a.origem);
        copia.setFileTime(origem.lastModified(), QFileDevice::FileModificationTime);
        copia.setFileTime(origem.lastRead(), QFileDevice::FileAccessTime);
      }
      Json anexo = Json::object();
      anexo["nome"] = utf8(nome);
      anexo["caminho_local"] = utf8(QFileInfo(destino).absoluteFilePath());
      anexo["tamanho_bytes"] = static_cast<long long>(QFileInfo(destino).size());
      anexo["mime_type"] = utf8(a.mime_type);
      anexos.push_back(std::move(anexo));
    }
  }

  auto campos = [](const Json& origem, std::initializer_list<const char*> chaves, bool aparar) {
    Json r = Json::object();
    for (const char* c : chaves) {
      const QString v = texto(origem, c);
      r[c] = utf8(aparar ? v.trimmed() : v);
    }
    return r;
  };
  const QString categoria = d.categoria.trimmed();
  const QString prioridade = d.prioridade.trimmed();
  Json r = Json::object();
  r["id_relato"] = utf8(id);
  r["criado_em"] = utf8(iso(t));
  r["categoria"] = categoria.isEmpty() ? "Não informado" : utf8(categoria);
  r["prioridade"] = prioridade.isEmpty() ? "Normal" : utf8(prioridade);
  r["problema"] = utf8(problema);
  r["empresa"] = campos(d.perfil_empresa,
                        {"nome_fantasia", "razao_social", "cnpj", "telefone", "email", "endereco",
                         "cidade", "uf", "responsavel", "cargo", "registro_profissional"},
                        true);
  r["equipamento"] = campos(
      d.perfil_equipamento,
      {"fabricante", "modelo", "capacidade_tf", "numero_serie", "ano_fabricacao",
       "identificacao_interna", "local_instalacao", "certificado_calibracao_numero",
       "certificado_calibracao_data", "certificado_calibracao_validade", "laboratorio_calibracao"},
      false);
  r["software"] = {{"produto", "KDX Korva"},
                   {"versao", utf8(d.versao_app)},
                   {"equipamento_online", d.equipamento_online},
                   {"dispositivo_comunicacao", utf8(d.dispositivo_comunicacao)}};
  r["diagnostico"] = {{"sistema_operacional", utf8(QSysInfo::prettyProductName())},
                      {"arquitetura", utf8(QSysInfo::currentCpuArchitecture())},
                      {"versao_qt", qVersion()}};
  r["anexos"] = std::move(anexos);
  r["envio"] = {{"status", "pendente"},
                {"tentativas", 0},
                {"atualizado_em", utf8(iso(t))},
                {"detalhes", Json::object()}};
  return r;
}

QString ServicoSuporte::caminho_relato(const Json& relato) const {
  QString id = texto(relato, "id_relato").trimmed();
  // Only a plain name goes into the folder; anything else gets a name of our own.
  if (id.isEmpty() || id.contains(u'/') || id.contains(u'\\') || id.contains(u':') ||
      id.startsWith(u'.'))
    id = QStringLiteral("SUP-") + agora().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  return pasta_relatos() + QLatin1Char('/') + id + QStringLiteral(".json");
}

Json ServicoSuporte::payload_api(const Json& relato) {
  Json p = para_arquivo(relato);
  Json anexos = Json::array();
  Json attachments = Json::array();
  for (const Json& a : relato.value("anexos", Json::array())) {
    if (!a.is_object()) continue;
    Json sem_caminho = a;
    sem_caminho.erase("caminho_local");
    anexos.push_back(sem_caminho);
    if (attachments.size() >= static_cast<std::size_t>(MAX_ANEXOS)) continue;
    const QString local = texto(a, "caminho_local");
    const QFileInfo info(local);
    if (local.isEmpty() || !info.isFile() || info.size() > MAX_BYTES_POR_ANEXO) continue;
    QFile f(local);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray dados = f.readAll();
    if (dados.size() != info.size()) continue;
    QString nome = texto(a, "nome");
    if (nome.isEmpty()) nome = info.fileName();
    attachments.push_back({{"filename", utf8(nome)}, {"content", dados.toBase64().toStdString()}});
  }
  p["anexos"] = std::move(anexos);
  p["attachments"] = std::move(attachments);
  return p;
}

ServicoSuporte::Postagem ServicoSuporte::postar(const Json& relato) {
  Postagem r;
  const ConfigSuporte cfg = carregar_configuracao();
  const QString endpoint = texto(cfg.config, "endpoint_api").trimmed();
  r.endpoint = utf8(endpoint);
  if (endpoint.isEmpty()) {
    r.erro = "Endpoint de suporte não configurado.";
    return r;
  }
  // The ticket carries the company's data and maybe a token: never over plain HTTP.
  if (!endpoint.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    r.erro = "O endereço do suporte precisa usar HTTPS.";
    return r;
  }
  long timeout_s = 0;
  if (const auto it = cfg.config.find("timeout_s"); it != cfg.config.end() && it->is_number())
    timeout_s = static_cast<long>(it->get<double>());
  if (timeout_s <= 0) timeout_s = TIMEOUT_PADRAO_S;

  http::Pedido p;
  p.metodo = "POST";
  p.url = r.endpoint;
  p.user_agent = USER_AGENT;
  p.cabecalhos = {{"Content-Type", "application/json; charset=utf-8"}};
  if (!cfg.token.empty()) p.cabecalhos.emplace_back("Authorization", "Bearer " + cfg.token);
  p.corpo = payload_api(relato).dump(-1, ' ', false, Json::error_handler_t::replace);
  p.prazo_total_ms = timeout_s * 1000;
  p.prazo_conexao_ms = std::min(http::PRAZO_CONEXAO_MS, p.prazo_total_ms);
  p.max_resposta = MAX_RESPOSTA;
  p.seguir_redirecionamentos = false;  // the token goes to this address and nowhere else
  p.cancelar = cancelar_;
  http::Resposta resposta;
  try {
    resposta = transporte_.enviar(p);
  } catch (const std::exception& e) {
    r.erro = e.what();
    return r;
  }
  r.http_status = resposta.status;
  const QString corpo = QString::fromUtf8(resposta.corpo);  // invalid bytes become U+FFFD
  r.resposta = utf8(corpo.left(1000));
  if (resposta.status < 200 || resposta.status > 299) {
    r.erro = QStringLiteral("O servidor de suporte retornou HTTP %1.")
                 .arg(resposta.status)
                 .toStdString();
    return r;
  }
  const Json j = Json::parse(utf8(corpo), nullptr, false);
  if (j.is_object()) {
    r.protocolo = utf8(texto(j, "protocolo"));
    r.email_id = utf8(texto(j, "email_id"));
  }
  r.ok = true;
  return r;
}

void ServicoSuporte::registrar_envio(const QString& caminho, const QString& status,
                                     const Json& detalhes) {
  if (!QFileInfo::exists(caminho)) return;
  std::optional<Json> j = ler_objeto_json(caminho);
  if (!j) return;  // the ticket keeps its previous state and is retried
  long long tentativas = 0;
  if (const auto it = j->find("envio"); it != j->end() && it->is_object())
    if (const auto t = it->find("tentativas"); t != it->end() && t->is_number_integer())
      tentativas = t->get<long long>();
  (*j)["envio"] = {{"status", utf8(status)},
                   {"tentativas", tentativas + 1},
                   {"atualizado_em", utf8(iso(agora()))},
                   {"detalhes", detalhes}};
  gravar_json_atomico(caminho, para_arquivo(*j), 2);
}

namespace {

Json detalhes_envio(const std::string& endpoint, long status, const std::string& email_id,
                    const std::string& protocolo) {
  Json d = {{"canal", "api"}, {"endpoint", endpoint}, {"http_status", status}};
  if (!email_id.empty()) d["email_id"] = email_id;
  if (!protocolo.empty()) d["protocolo"] = protocolo;
  return d;
}

Json resultado_enviado(long status, const std::string& resposta, const std::string& protocolo,
                       const std::string& email_id, const QString& caminho) {
  Json r = {{"status", "enviado"},           {"canal", "api"},         {"http_status", status},
            {"resposta", resposta},          {"protocolo", protocolo}, {"email_id", email_id},
            {"caminho_local", utf8(caminho)}};
  return r;
}

}  // namespace

Json ServicoSuporte::enviar_relato(const Json& relato) {
  QDir().mkpath(pasta_relatos());
  const QString caminho = caminho_relato(relato);
  if (!gravar_json_atomico(caminho, para_arquivo(relato), 2))
    throw ErroSuporte(
        QStringLiteral("Não foi possível gravar o chamado em %1.").arg(caminho).toStdString());
  const Postagem p = postar(relato);
  if (p.ok) {
    registrar_envio(caminho, QStringLiteral("enviado"),
                    detalhes_envio(p.endpoint, p.http_status, p.email_id, p.protocolo));
    return resultado_enviado(p.http_status, p.resposta, p.protocolo, p.email_id, caminho);
  }
  registrar_envio(
      caminho, QStringLiteral("pendente"),
      {{"endpoint", p.endpoint}, {"ultimo_erro", p.erro}, {"motivo", MOTIVO_PRIMEIRO_ENVIO}});
  return {{"status", "pendente"},
          {"canal", "fila_local"},
          {"caminho_local", utf8(caminho)},
          {"erro_api", p.erro}};
}

std::optional<Json> ServicoSuporte::carregar_relato(const QString& caminho, QString* erro) const {
  const LeituraJson l = ler_arquivo_json(caminho);
  if (!l.objeto) {
    if (erro)
      *erro = l.existe ? l.como_ilegivel()->mensagem()
                       : QStringLiteral("O chamado %1 não foi encontrado.").arg(caminho);
    return std::nullopt;
  }
  Json j = *l.objeto;
  j[CHAVE_CAMINHO] = utf8(caminho);
  return j;
}

ListaRelatos ServicoSuporte::listar_relatos() const {
  ListaRelatos r;
  const QDir pasta(pasta_relatos());
  const QFileInfoList arquivos = pasta.entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& info : arquivos) {
    if (!info.fileName().endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) continue;
    const LeituraJson l = ler_arquivo_json(info.absoluteFilePath());
    if (!l.objeto) {
      if (const auto ilegivel = l.como_ilegivel()) r.danificados.push_back(*ilegivel);
      continue;
    }
    const Json& j = *l.objeto;
    const Json envio = j.value("envio", Json::object());
    const Json equipamento = j.value("equipamento", Json::object());
    QString status = texto(envio, "status").trimmed();
    if (status.isEmpty()) status = QStringLiteral("pendente");
    const Json anexos = j.value("anexos", Json::array());
    Json s = Json::object();
    for (const char* c : {"id_relato", "criado_em", "categoria", "prioridade", "problema"})
      s[c] = utf8(texto(j, c).trimmed());
    s["status"] = utf8(status);
    s["modelo"] = utf8(texto(equipamento, "modelo"));
    s["serie"] = utf8(texto(equipamento, "numero_serie"));
    s["anexos"] = anexos.is_array() ? anexos.size() : 0;
    const Json detalhes = envio.value("detalhes", Json::object());
    s["protocolo"] = utf8(texto(detalhes, "protocolo"));
    s["caminho"] = utf8(info.absoluteFilePath());
    r.resumos.push_back(std::move(s));
  }
  std::stable_sort(r.resumos.begin(), r.resumos.end(), [](const Json& a, const Json& b) {
    return a.value("criado_em", std::string()) > b.value("criado_em", std::string());
  });
  return r;
}

Json ServicoSuporte::reenviar_relato_arquivo(const QString& caminho) {
  QString erro;
  const std::optional<Json> relato = carregar_relato(caminho, &erro);
  if (!relato)
    return {{"status", "pendente"}, {"caminho_local", utf8(caminho)}, {"erro_api", utf8(erro)}};
  // Read again just now: a ticket sent since the listing is not posted a second time.
  if (texto(relato->value("envio", Json::object()), "status") == QLatin1String("enviado"))
    return {{"status", "enviado"}, {"ja_enviado", true}, {"caminho_local", utf8(caminho)}};
  const Postagem p = postar(*relato);
  if (p.ok) {
    registrar_envio(caminho, QStringLiteral("enviado"),
                    detalhes_envio(p.endpoint, p.http_status, p.email_id, p.protocolo));
    return resultado_enviado(p.http_status, p.resposta, p.protocolo, p.email_id, caminho);
  }
  registrar_envio(caminho, QStringLiteral("pendente"),
                  {{"endpoint", p.endpoint}, {"ultimo_erro", p.erro}, {"motivo", MOTIVO_REENVIO}});
  return {{"status", "pendente"}, {"caminho_local", utf8(caminho)}, {"erro_api", p.erro}};
}

std::vector<Json> ServicoSuporte::reenviar_pendentes(int limite) {
  std::vector<Json> r;
  const int maximo = std::max(1, limite);
  for (const Json& s : listar_relatos().resumos) {
    if (static_cast<int>(r.size()) >= maximo) break;
    if (s.value("status", std::string()) == "enviado") continue;
    if (cancelar_ && cancelar_->load()) break;
    Json resultado = reenviar_relato_arquivo(QString::fromStdString(s.value("caminho", "")));
    resultado["id_relato"] = s.value("id_relato", "");
    r.push_back(std::move(resultado));
  }
  return r;
}

}  // namespace korva::suporte
