<?xml version="1.0" encoding="utf-8"?>
<!-- Cégadatok megjelenítése: a letöltött cégadat-fájl elemeit
     címkézett, egymásba ágyazott blokkokként mutatja; minden számozott
     alrovat előtt jelölőnégyzet áll. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=utf-8"/>
        <title>Cégadatok</title>
        <style type="text/css">
          body { font-family: sans-serif; font-size: 10pt; margin: 12px; }
          h1 { font-size: 14pt; }
          div.elem { margin-left: 16px; border-left: 1px solid #c0c0c0; padding-left: 6px; }
          span.nev { font-weight: bold; }
          span.attr { color: #505050; }
          input.alrovat { margin: 0 6px 0 0; vertical-align: middle; }
        </style>
      </head>
      <body>
        <h1>Cégadatok</h1>
        <xsl:apply-templates select="*"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="*">
    <div class="elem">
      <!-- A numbered sub-section gets a check box named "<section>.<number>": ticking it
           copies the sub-section into the form, unticking removes it again. Only whole
           numbers from 1 on; names and values are written as text, never as markup. -->
      <xsl:if test="parent::* and @sorszám and translate(normalize-space(@sorszám), '0123456789', '') = ''
                    and number(@sorszám) &gt;= 1">
        <input type="checkbox" class="alrovat" name="{concat(name(..), '.', number(@sorszám))}"
               title="{concat(local-name(..), ' ', normalize-space(@sorszám), '.')}"/>
      </xsl:if>
      <span class="nev"><xsl:value-of select="local-name()"/></span>
      <xsl:for-each select="@*">
        <xsl:text> </xsl:text>
        <span class="attr"><xsl:value-of select="local-name()"/>: <xsl:value-of select="."/></span>
      </xsl:for-each>
      <xsl:if test="not(*) and normalize-space(.) != ''">
        <xsl:text>: </xsl:text>
        <xsl:value-of select="normalize-space(.)"/>
      </xsl:if>
      <xsl:apply-templates select="*"/>
    </div>
  </xsl:template>
</xsl:stylesheet>
