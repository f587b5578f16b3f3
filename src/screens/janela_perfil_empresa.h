#pragma once
// The company profile window: the issuer of the reports (logo, names, CNPJ, contacts, the
// technically responsible person and a graphic signature) edited over the stored profile.
// A picked picture is held by the window and written only by a successful save, so "CANCELAR"
// (or Escape, or closing) leaves the stored pictures as they were.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "base/geometria.h"
#include "settings/perfil_empresa.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace korva {

class BotaoArredondado;

// Chooses a file to open: the dialog's title and its filters ("Imagens (*.png ...);;PNG (*.png)
// ..."). Returns the path, or empty when cancelled.
using SeletorArquivo =
    std::function<QString(QWidget* pai, const QString& titulo, const QString& filtros)>;
// Replaces the file-open dialog of the picture picks (empty: the real dialog again), so a test
// picks a file without a dialog.
void definir_seletor_arquivo_imagem(SeletorArquivo seletor);

// Size and place of the window in a monitor's work area, and its minimum size once shown: at
// most 1040 x 760, at least 520 x 360, centred with 8 px of margin at least.
GeometriaJanela geometria_janela_perfil_empresa(const plataforma::Retangulo& area);

class JanelaPerfilEmpresa : public QDialog {
  Q_OBJECT
 public:
  // `ao_salvar` receives the written profile after a successful save.
  using AoSalvar = std::function<void(const Json& perfil)>;

  JanelaPerfilEmpresa(QWidget* pai, AoSalvar ao_salvar = {},
                      QString pasta_dados = caminhos::PASTA_DADOS());

  // "SALVAR PERFIL": the checks, the save (pending pictures included), `ao_salvar`, the closing
  // message and the close. False when nothing was saved (the window stays open).
  bool salvar();
  void selecionar_logo();
  void selecionar_assinatura();
  void remover_logo();
  void remover_assinatura();

  // The arrangement for a page `largura` px wide (the scroll area's visible width).
  void aplicar_layout(int largura);
  // Below 780 px: one column; below 610 px: the picture buttons stacked as well.
  bool estreito() const { return estreito_; }
  bool botoes_empilhados() const { return empilhado_; }
  int margem_lateral() const { return margem_; }

  // The input of a profile field ("nome_fantasia", "cnpj", "uf", ...); null for another key.
  QLineEdit* campo(const char* chave) const;
  QString caminho_logo() const { return caminho_logo_; }
  QString caminho_assinatura() const { return caminho_assinatura_; }
  bool logo_pendente() const { return logo_pendente_.has_value(); }
  bool assinatura_pendente() const { return assinatura_pendente_.has_value(); }
  QLabel* preview_logo() const { return preview_logo_; }
  QLabel* preview_assinatura() const { return preview_assinatura_; }
  QLabel* info_logo() const { return info_logo_; }
  QLabel* info_assinatura() const { return info_assinatura_; }
  QLabel* subtitulo() const { return subtitulo_; }
  QLabel* badge() const { return badge_; }
  QScrollArea* rolagem() const { return rolagem_; }
  BotaoArredondado* botao_selecionar_logo() const { return sel_logo_; }
  BotaoArredondado* botao_remover_logo() const { return rem_logo_; }
  BotaoArredondado* botao_selecionar_assinatura() const { return sel_assinatura_; }
  BotaoArredondado* botao_remover_assinatura() const { return rem_assinatura_; }
  BotaoArredondado* botao_cancelar() const { return cancelar_; }
  BotaoArredondado* botao_salvar() const { return salvar_; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  void montar();
  QWidget* montar_cabecalho(QWidget* pai);
  QWidget* montar_card_identidade(QWidget* pai);
  QWidget* montar_card_organizacao(QWidget* pai);
  QWidget* montar_card_responsavel(QWidget* pai);
  QWidget* montar_aviso(QWidget* pai);
  QWidget* montar_rodape(QWidget* pai);
  void preencher(const Json& perfil);
  void selecionar(perfil_empresa::TipoImagem tipo);
  void remover(perfil_empresa::TipoImagem tipo);
  void mostrar_imagem(perfil_empresa::TipoImagem tipo, bool escolhida_agora);
  void posicionar();
  void ajustar_quebras(int largura_texto);
  void relayout();
  void rolar_para_topo();

  AoSalvar ao_salvar_;
  QString pasta_dados_;
  QString caminho_logo_;
  QString caminho_assinatura_;
  std::optional<perfil_empresa::ImagemImportada> logo_pendente_;
  std::optional<perfil_empresa::ImagemImportada> assinatura_pendente_;
  bool estreito_ = false;
  bool empilhado_ = false;
  int margem_ = 30;
  bool arranjado_ = false;  // the arrangement has been chosen at least once

  QScrollArea* rolagem_ = nullptr;
  QWidget* pagina_ = nullptr;
  QGridLayout* grade_cabecalho_ = nullptr;
  QLabel* titulo_ = nullptr;
  QLabel* subtitulo_ = nullptr;
  QLabel* badge_ = nullptr;
  std::vector<QLabel*> subtitulos_cards_;
  QLabel* aviso_texto_ = nullptr;

  QGridLayout* grade_logo_ = nullptr;
  QWidget* caixa_logo_ = nullptr;
  QWidget* acoes_logo_ = nullptr;
  QGridLayout* grade_botoes_logo_ = nullptr;
  QLabel* preview_logo_ = nullptr;
  QLabel* dica_logo_ = nullptr;
  QLabel* info_logo_ = nullptr;
  BotaoArredondado* sel_logo_ = nullptr;
  BotaoArredondado* rem_logo_ = nullptr;

  struct CampoPerfil {
    const char* chave;
    QWidget* bloco;  // label over input
    QLineEdit* entrada;
  };
  std::vector<CampoPerfil> campos_org_;
  std::vector<CampoPerfil> campos_resp_;
  QGridLayout* grade_org_ = nullptr;
  QGridLayout* grade_resp_ = nullptr;

  QGridLayout* grade_assinatura_ = nullptr;
  QWidget* caixa_assinatura_ = nullptr;
  QWidget* acoes_assinatura_ = nullptr;
  QGridLayout* grade_botoes_assinatura_ = nullptr;
  QLabel* preview_assinatura_ = nullptr;
  QLabel* dica_assinatura_ = nullptr;
  QLabel* info_assinatura_ = nullptr;
  BotaoArredondado* sel_assinatura_ = nullptr;
  BotaoArredondado* rem_assinatura_ = nullptr;

  QGridLayout* grade_rodape_ = nullptr;
  QLabel* obrigatorio_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
  BotaoArredondado* salvar_ = nullptr;
};

// Opens the window over `pai`, sized to the monitor, shown and focused, and returns it; it
// deletes itself when closed.
JanelaPerfilEmpresa* abrir_janela_perfil_empresa(QWidget* pai,
                                                 JanelaPerfilEmpresa::AoSalvar ao_salvar,
                                                 QString pasta_dados = caminhos::PASTA_DADOS());

}  // namespace korva
